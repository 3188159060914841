#pragma once

#include <juce_core/juce_core.h>

// Reads a file only when it is a regular file, and opens it without ever waiting: a pipe blocks whoever opens
// it until a writer comes, and a device may never end or may act on being opened. On POSIX systems the file is
// opened non-blocking and checked again on what was opened (the path may have been replaced since it was looked
// at); on Windows, paths in the device namespace are refused. Symbolic links count as what they point to.
//
// A file system that does not answer (a stalled network share) can still hold up the open or a read.
class RegularFileInputStream : public juce::InputStream
{
public:
    explicit RegularFileInputStream (const juce::String& absolutePath);
    ~RegularFileInputStream() override;

    bool openedOk() const noexcept { return failureReason.isEmpty(); }
    // Why the file was not opened: "no such file", "a folder, not a file", "not a regular file" or "cannot be
    // opened"; empty when it was.
    const juce::String& getFailureReason() const noexcept { return failureReason; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::String failureReason;
    juce::int64 totalLength = 0;
    juce::int64 position = 0;
#if JUCE_WINDOWS
    std::unique_ptr<juce::FileInputStream> stream;
#else
    int fd = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
