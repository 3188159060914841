/*
 * Checks and reads a user's impulse-response WAV file; each stage returns a reason string that is
 * empty on success. read refuses empty and relative paths, then readRegularFile loads at most
 * maxFileBytes from a regular file. withoutMetadata rebuilds the WAV with only its format and data
 * chunks. readFromMemory opens that with the framework's WAV reader, applies checkFormat and reads
 * the first channel. The result carries the accepted flag, the reason, the samples and their rate.
 */
#include "engine/convolution/UserImpulseResponseFile.h"

#include "engine/convolution/RegularFileInputStream.h"
#include "engine/convolution/WavFileHeader.h"

namespace
{
juce::String sizeLimitReason (juce::int64 maxBytes)
{
    // Whole megabytes rounded down; maxFileBytes gives 32 MB.
    return "larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB";
}
} // namespace

bool UserImpulseResponseFile::isWindowsDevicePath (const juce::String& path)
{
    // Forward slashes count as backslashes, so //./COM1 is caught as well.
    const auto p = path.replaceCharacter ('/', '\\');
    if (p.startsWith ("\\\\.\\"))
        return true;
    if (! p.startsWith ("\\\\?\\"))
        return false;

    // \\?\C:\... and \\?\UNC\server\... are long forms of ordinary paths; anything else names a device.
    const auto rest = p.substring (4);
    // For example, \\?\C:\ir.wav passes the drive test and is allowed, while \\?\pipe\x is neither
    // a drive nor UNC and is refused.
    const bool drive = rest.length() >= 3 && juce::CharacterFunctions::isLetter (rest[0]) && rest[1] == ':' && rest[2] == '\\';
    return ! drive && ! rest.startsWithIgnoreCase ("UNC\\");
}

juce::String UserImpulseResponseFile::readRegularFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    RegularFileInputStream stream (path);
    if (! stream.openedOk())
        return stream.getFailureReason();
    // A file of exactly maxBytes is accepted; only a larger one is refused.
    if (stream.getTotalLength() > maxBytes)
        return sizeLimitReason (maxBytes);

    // What the file held when it was opened: one that grows meanwhile is never read past the limit.
    stream.readIntoMemoryBlock (bytes, stream.getTotalLength());
    return {};
}

juce::MemoryBlock UserImpulseResponseFile::withoutMetadata (const juce::MemoryBlock& wav)
{
    juce::MemoryInputStream in (wav, false);
    const auto layout = WavFileHeader::findChunks (in);
    // RF64 files, and files lacking either chunk, come back unchanged for the reader to judge.
    if (! layout.isWav || layout.isRF64 || ! layout.format.found || ! layout.data.found)
        return wav;

    const auto* bytes = static_cast<const char*> (wav.getData());
    const auto formatLength = (size_t) layout.format.length;
    const auto dataLength = (size_t) layout.data.length;

    // The framework's streams write integers little-endian, as RIFF wants them.
    juce::MemoryOutputStream out (formatLength + dataLength + 32);
    out.write ("RIFF", 4);
    // The RIFF size counts the WAVE tag, two 8-byte chunk headers, the format body with its pad
    // byte, and the data. For example, a 16-byte format and 1000 data bytes give 4 + 8 + 16 + 8 +
    // 1000 = 1036.
    out.writeInt ((int) (4 + 8 + formatLength + (formatLength & 1) + 8 + dataLength));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt ((int) formatLength);
    out.write (bytes + layout.format.bodyStart, formatLength);
    // Chunks start on even offsets, so an odd format body gets one zero pad byte that its length
    // does not count.
    if ((formatLength & 1) != 0)
        out.writeByte (0);
    out.write ("data", 4);
    out.writeInt ((int) dataLength);
    out.write (bytes + layout.data.bodyStart, dataLength);
    return out.getMemoryBlock();
}

juce::String UserImpulseResponseFile::checkFormat (const juce::AudioFormatReader& reader)
{
    // Floating-point data is refused even at 16 or 24 bits.
    if (reader.usesFloatingPointData || (reader.bitsPerSample != 16 && reader.bitsPerSample != 24))
        return "not a 16 or 24 bit integer WAV file";

    const double rate = reader.sampleRate;
    if (rate != 44100.0 && rate != 48000.0 && rate != 96000.0)
        return "sample rate " + juce::String (rate) + " Hz is not 44100, 48000 or 96000 Hz";

    if (reader.numChannels < 1)
        return "no channels";

    if (reader.lengthInSamples < 1)
        return "no samples";

    // The limit is compared in samples at the file's own rate; at 48000 Hz it is 480000 samples.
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
    // Only the left channel goes into the one-channel buffer; a failed read empties the buffer, so
    // nothing half-read is kept.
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
    // A missing, special or oversized file stops here with the stream's reason, before any WAV
    // parsing.
    result.reason = readRegularFile (path, maxFileBytes, bytes);
    if (result.reason.isNotEmpty())
        return result;

    return readFromMemory (bytes);
}
