#include "engine/convolution/UserImpulseResponseFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstring>

namespace
{
juce::String sizeLimitReason (juce::int64 maxBytes)
{
    return "larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB";
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
struct FileDescriptor
{
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

juce::String statusReason (const struct stat& info, juce::int64 maxBytes)
{
    if (S_ISDIR (info.st_mode))
        return "a folder, not a file";
    if (! S_ISREG (info.st_mode))
        return "not a regular file";
    if ((juce::int64) info.st_size > maxBytes)
        return sizeLimitReason (maxBytes);
    return {};
}

juce::String readPosixFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be opened";
    if (auto reason = statusReason (info, maxBytes); reason.isNotEmpty())
        return reason;

    // The path may have been replaced by a pipe since: opened without waiting for a writer, then checked
    // again on what was opened.
    FileDescriptor file;
    file.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return "cannot be opened";
    if (::fstat (file.fd, &info) != 0)
        return "cannot be opened";
    if (auto reason = statusReason (info, maxBytes); reason.isNotEmpty())
        return reason;

    // The file may still grow while it is read: never more than one byte past the limit.
    bytes.setSize ((size_t) info.st_size);
    size_t total = 0;
    char overflow = 0;
    for (;;)
    {
        char* target = total < bytes.getSize() ? static_cast<char*> (bytes.getData()) + total : &overflow;
        const size_t room = total < bytes.getSize() ? bytes.getSize() - total : 1;
        const auto got = ::read (file.fd, target, room);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return "cannot be read";
        }
        if (got == 0)
            break;
        if (target == &overflow)
            return sizeLimitReason (maxBytes);
        total += (size_t) got;
    }
    bytes.setSize (total);
    return {};
}
#endif
} // namespace

bool UserImpulseResponseFile::isWindowsDevicePath (const juce::String& path)
{
    const auto p = path.replaceCharacter ('/', '\\');
    if (p.startsWith ("\\\\.\\"))
        return true;
    if (! p.startsWith ("\\\\?\\"))
        return false;

    // \\?\C:\... and \\?\UNC\server\... are long forms of ordinary paths; anything else names a device.
    const auto rest = p.substring (4);
    const bool drive = rest.length() >= 3 && juce::CharacterFunctions::isLetter (rest[0]) && rest[1] == ':' && rest[2] == '\\';
    return ! drive && ! rest.startsWithIgnoreCase ("UNC\\");
}

juce::String UserImpulseResponseFile::readRegularFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return readPosixFile (path, maxBytes, bytes);
#else
    if (isWindowsDevicePath (path))
        return "not a regular file";

    const juce::File file (path);
    if (file.isDirectory())
        return "a folder, not a file";
    if (! file.existsAsFile())
        return "no such file";
    if (file.getSize() > maxBytes)
        return sizeLimitReason (maxBytes);

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return "cannot be opened";
    if (stream.readIntoMemoryBlock (bytes, (juce::ssize_t) maxBytes + 1) > (size_t) maxBytes)
    {
        bytes.reset();
        return sizeLimitReason (maxBytes);
    }
    return {};
#endif
}

juce::MemoryBlock UserImpulseResponseFile::withoutMetadata (const juce::MemoryBlock& wav)
{
    const auto* bytes = static_cast<const char*> (wav.getData());
    const size_t size = wav.getSize();
    if (size < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return wav;

    struct Chunk
    {
        size_t start = 0, length = 0;
        bool found = false;
    };
    Chunk format, data;

    // Every step moves at least eight bytes on, so the walk ends; the RIFF length is not trusted.
    for (size_t at = 12; at + 8 <= size && ! (format.found && data.found);)
    {
        const size_t body = at + 8;
        const size_t declared = juce::ByteOrder::littleEndianInt (bytes + at + 4);
        const size_t available = size - body;
        const Chunk here { body, juce::jmin (declared, available), true };

        if (std::memcmp (bytes + at, "fmt ", 4) == 0 && ! format.found)
            format = here;
        else if (std::memcmp (bytes + at, "data", 4) == 0 && ! data.found)
            data = here;

        if (declared >= available)
            break;
        at = body + declared + (declared & 1);
    }

    if (! format.found || ! data.found)
        return wav;

    // The framework's streams write integers little-endian, as RIFF wants them.
    juce::MemoryOutputStream out (format.length + data.length + 32);
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + format.length + (format.length & 1) + 8 + data.length));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt ((int) format.length);
    out.write (bytes + format.start, format.length);
    if ((format.length & 1) != 0)
        out.writeByte (0);
    out.write ("data", 4);
    out.writeInt ((int) data.length);
    out.write (bytes + data.start, data.length);
    return out.getMemoryBlock();
}

juce::String UserImpulseResponseFile::checkFormat (const juce::AudioFormatReader& reader)
{
    if (reader.usesFloatingPointData || (reader.bitsPerSample != 16 && reader.bitsPerSample != 24))
        return "not a 16 or 24 bit integer WAV file";

    const double rate = reader.sampleRate;
    if (rate != 44100.0 && rate != 48000.0 && rate != 96000.0)
        return "sample rate " + juce::String (rate) + " Hz is not 44100, 48000 or 96000 Hz";

    if (reader.numChannels < 1)
        return "no channels";

    if (reader.lengthInSamples < 1)
        return "no samples";

    if ((double) reader.lengthInSamples > maxSeconds * rate)
        return "longer than " + juce::String (maxSeconds, 0) + " seconds";

    return {};
}

UserImpulseResponseFile UserImpulseResponseFile::readFromMemory (const juce::MemoryBlock& bytes)
{
    UserImpulseResponseFile result;

    const auto wav = withoutMetadata (bytes);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav.getData(), wav.getSize(), false), true));
    if (reader == nullptr)
    {
        result.reason = "not a readable WAV file";
        return result;
    }

    result.reason = checkFormat (*reader);
    if (result.reason.isNotEmpty())
        return result;

    // The convolution plays one channel; only the first is read.
    const int length = (int) reader->lengthInSamples;
    result.response.setSize (1, length);
    if (! reader->read (&result.response, 0, length, 0, true, false))
    {
        result.response.setSize (0, 0);
        result.reason = "cannot be read";
        return result;
    }

    result.sampleRate = reader->sampleRate;
    result.accepted = true;
    return result;
}

UserImpulseResponseFile UserImpulseResponseFile::read (const juce::String& path)
{
    UserImpulseResponseFile result;

    if (path.isEmpty())
    {
        result.reason = "no file";
        return result;
    }

    // A relative path would be resolved against whatever the working folder happens to be.
    if (! juce::File::isAbsolutePath (path))
    {
        result.reason = "not an absolute path";
        return result;
    }

    juce::MemoryBlock bytes;
    result.reason = readRegularFile (path, maxFileBytes, bytes);
    if (result.reason.isNotEmpty())
        return result;

    return readFromMemory (bytes);
}
