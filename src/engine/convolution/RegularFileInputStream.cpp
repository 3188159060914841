/*
 * Opens a path for reading only after it proves to be a regular file, giving a short reason
 * otherwise, and then serves it as a juce::InputStream. On POSIX it looks the path up, opens a
 * descriptor without blocking, checks what was opened and counts the position itself. On Windows
 * it refuses device-namespace paths and wraps a juce::FileInputStream. The length is fixed when
 * the file is opened, and isExhausted compares the position against it.
 */
#include "engine/convolution/RegularFileInputStream.h"

#include "engine/convolution/UserImpulseResponseFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#if ! JUCE_WINDOWS
namespace
{
juce::String statusReason (const struct stat& info)
{
    if (S_ISDIR (info.st_mode))
        return "a folder, not a file";
    if (! S_ISREG (info.st_mode))
        return "not a regular file";
    return {};
}
} // namespace

RegularFileInputStream::RegularFileInputStream (const juce::String& path)
{
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        // ENOTDIR also covers a path with a plain file partway along it, such as /a/ir.wav/x, and
        // it is reported as missing.
        failureReason = errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot be opened";
        return;
    }
    if (failureReason = statusReason (info); failureReason.isNotEmpty())
        return;

    // The path may have been replaced by a pipe since: opened without waiting for a writer, then checked
    // again on what was opened.
    fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Either failure leaves failureReason set; fd may already be open when fstat fails, and the
    // destructor closes it.
    if (fd < 0 || ::fstat (fd, &info) != 0)
    {
        failureReason = "cannot be opened";
        return;
    }
    if (failureReason = statusReason (info); failureReason.isNotEmpty())
        return;

    // This is the size at opening, so a file that grows afterwards is not seen to grow.
    totalLength = (juce::int64) info.st_size;
}

RegularFileInputStream::~RegularFileInputStream()
{
    if (fd >= 0)
        ::close (fd);
}

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (! openedOk() || maxBytesToRead <= 0)
        return 0;

    for (;;)
    {
        const auto got = ::read (fd, destBuffer, (size_t) maxBytesToRead);
        // A read that a signal interrupts before any data arrives is tried again rather than taken
        // as the end of the file.
        if (got < 0 && errno == EINTR)
            continue;
        // Errors and the end of the file both return 0, so a caller cannot tell them apart.
        if (got <= 0)
            return 0;
        position += (juce::int64) got;
        return (int) got;
    }
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // lseek accepts a position past the end; isExhausted then reports true.
    if (! openedOk() || newPosition < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return false;
    position = newPosition;
    return true;
}
#else
RegularFileInputStream::RegularFileInputStream (const juce::String& path)
{
    const juce::File file (path);
    if (UserImpulseResponseFile::isWindowsDevicePath (path))
        failureReason = "not a regular file";
    else if (file.isDirectory())
        failureReason = "a folder, not a file";
    else if (! file.existsAsFile())
        failureReason = "no such file";
    else if (stream = std::make_unique<juce::FileInputStream> (file); ! stream->openedOk())
        failureReason = "cannot be opened";
    else
        totalLength = stream->getTotalLength();
}

RegularFileInputStream::~RegularFileInputStream() = default;

int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (! openedOk())
        return 0;
    const int got = stream->read (destBuffer, maxBytesToRead);
    position = stream->getPosition();
    return got;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (! openedOk() || ! stream->setPosition (newPosition))
        return false;
    position = newPosition;
    return true;
}
#endif

juce::int64 RegularFileInputStream::getTotalLength() { return totalLength; }

bool RegularFileInputStream::isExhausted() { return position >= totalLength; }

juce::int64 RegularFileInputStream::getPosition() { return position; }
