#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

// How a save of one of the user's files went, and why it failed in words the user understands.
struct FileSaveResult
{
    enum class Problem
    {
        none,
        readOnly,  // the file, its folder or the file system allows no writing
        notAFile,  // a folder or something else that is no plain file stands where the file belongs
        noSpace,   // the disk (or the user's quota) is full
        busy,      // another program kept the file locked for its own save
        noFolder,  // the folder it belongs in could not be created (see `error`)
        unreadable, // it was there but could not be read just before, so it was not written over (see `error`)
        failed     // any other error of the system (see `error`)
    };

    Problem problem = Problem::none;
    int error = 0;    // the system's error number, where there is one
    juce::File file;  // the file that was written or was to be written (a link's target)

    bool succeeded() const noexcept { return problem == Problem::none; }
    // Why it failed, to follow "could not be written: ", for example "the disk is full".
    juce::String describe() const;

    static FileSaveResult failure (Problem problem, const juce::File& file, int error = 0);
};

// Writes the user's files so that a save lands whole or leaves the old file exactly as it was. The framework's
// own way (a temporary file written through its output stream, then renamed over the file) ignores a write
// that the disk cuts short, so on a full disk it renames a cut file over a good one and reports success.
namespace FileSaving
{
// The file a path names once its symbolic links are followed; a path that is no link names itself. A link whose
// target does not exist yet names that target; a loop of links gives the path as it is.
juce::File followLinks (const juce::File& path);

// Whether a plain file (through its links) is there: not a folder, and not a pipe or a device, where reading
// could wait forever.
bool isPlainFile (const juce::File& path);

// Replaces the contents of the file at `path` with `numBytes` bytes of `data`. A link is followed and its target
// written; the link stays. The data goes into a new file beside the target, every byte of it checked as
// written and flushed to the disk, and only then is it renamed over the target, which until that moment is
// untouched. A missing folder is created. A file without any write permission (also for a user whom the system would let write anyway), a
// folder without any, and anything that is no plain file are not replaced. The new file keeps the old file's
// permissions; a new file gets the permissions of one the framework creates.
FileSaveResult replaceContents (const juce::File& path, const void* data, size_t numBytes);

// For the tests, where no small file system can be mounted: while one exists, the writes of replaceContents
// behave as on a disk with `bytesFree` bytes left (used up by all writes made meanwhile). The write that meets
// the end is cut short, as a full disk cuts it; the next one fails with "no space left on device".
class ScopedSpaceLimit
{
public:
    explicit ScopedSpaceLimit (long long bytesFree);
    ~ScopedSpaceLimit();

    JUCE_DECLARE_NON_COPYABLE (ScopedSpaceLimit)
};
} // namespace FileSaving

// Serialises each read-change-write of one of the user's files: between the threads of this process, and between
// the processes of the system (another plug-in host, the standalone application) through the framework's
// inter-process lock. Held from before the file is read until after it is written, so two saves to one file
// both land instead of the later one writing its view of the file over the earlier one's preset. Readers need
// no lock: a save replaces the file in one rename, so a reader sees it either before or after.
class SharedFileLock
{
public:
    static constexpr int defaultTimeoutMs = 5000;

    // Waits at most `timeoutMs` for the file (named through its links).
    explicit SharedFileLock (const juce::File& file, int timeoutMs = defaultTimeoutMs);
    ~SharedFileLock();

    bool isLocked() const noexcept { return locked; }

    // The name of the inter-process lock for a file: the framework keeps it as a file in the system's folder for
    // temporary files, so it holds nothing of the path but this user's number and a hash of it.
    static juce::String lockNameFor (const juce::File& file);

private:
    std::unique_lock<std::recursive_mutex> inProcess;
    std::unique_ptr<juce::InterProcessLock> betweenProcesses;
    juce::String name;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (SharedFileLock)
};
