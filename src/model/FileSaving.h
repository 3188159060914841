#pragma once

#include <juce_core/juce_core.h>

#include <functional>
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
// The file a path names once every symbolic link in it is followed as the system follows them: in its folders as
// well as the file itself, a relative link resolved from the folder it really lies in (so `../store/p.xml` in a
// linked configuration folder leads beside the folder the link leads to, not beside the link). A path that does
// not exist yet names that name in its folder's real place (a folder that does not exist yet is taken as named);
// a link whose target does not exist yet names that target; a loop of links gives the path as it is.
juce::File followLinks (const juce::File& path);

// Whether a plain file (through its links) is there: not a folder, and not a pipe or a device, where reading
// could wait forever.
bool isPlainFile (const juce::File& path);

// Replaces the contents of the file at `path` with `numBytes` bytes of `data`. A link is followed and its target
// written; the link stays. The data goes into a new file beside the target, every byte of it checked as
// written and flushed to the disk, and only then is it renamed over the target, which until that moment is
// untouched. A missing folder is created. A file without any write permission (also for a user whom the system
// would let write anyway), a folder without any, and anything that is no plain file are not replaced.
// The new file is made readable by this user alone and then given the old file's permissions and its group (as
// any user who belongs to that group may; the owner too where this program may), before anything is written
// to it; a file that did not exist gets the permissions of one the framework creates. After the rename the folder
// is flushed, so that the rename too survives a crash. The save counts as done at the rename: where the folder
// cannot be flushed (a rare I/O error), the file holds the new contents, so the save is not reported as failed,
// and the log says that it may not survive a crash.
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

// For the tests, where no file system without locks can be mounted: while one exists, every lock SharedFileLock
// asks the system for is refused with `error`, as a file system without lock support refuses it (ENOLCK on a
// network file system whose lock service is missing, for example).
class ScopedLockRefusal
{
public:
    explicit ScopedLockRefusal (int error);
    ~ScopedLockRefusal();

    JUCE_DECLARE_NON_COPYABLE (ScopedLockRefusal)
};

// For the tests: while one exists, `look` is called with each new file replaceContents makes, at once after
// making it, before anything else is done to it (what another user could open at that moment shows there).
class ScopedNewFileWatch
{
public:
    explicit ScopedNewFileWatch (std::function<void (const juce::File&)> look);
    ~ScopedNewFileWatch();

private:
    std::function<void (const juce::File&)> watch;

    JUCE_DECLARE_NON_COPYABLE (ScopedNewFileWatch)
};
} // namespace FileSaving

// Serialises each read-change-write of one of the user's files: between the threads of this process, and between
// the processes of the system (another plug-in host, the standalone application). Held from before the file is
// read until after it is written, so two saves to one file both land instead of the later one writing its view of
// the file over the earlier one's preset. Readers need no lock: a save replaces the file in one rename, so a
// reader sees it either before or after.
//
// Between processes it is the system's own advisory lock (flock) on a lock file beside the file: `.<name>.lock`
// in the folder the file really lies in, its links followed (lockFileFor). Every spelling of the path (through a
// linked folder, a home reached through a link) therefore meets on one lock, and the lock lives where only the
// user writes, so nobody else can hold, remove or break it. The lock file is made readable by the user alone and
// is never followed if something else (a link) stands in its place. Once the lock is held, what a save of the
// same file left when its program was killed before it ended (its hidden new file) is removed: no save of the
// file can be running then.
//
// Where the system offers no lock for the file (a file system without locks, which refuses them), or the lock file
// cannot be made there, or what stands in its place is no private file of this user, the save goes on at once
// without waiting for other programs; a save that cannot write there says why itself. A lock another program holds
// past `timeoutMs` is not taken (isLocked false), which the caller reports as the file being busy.
class SharedFileLock
{
public:
    static constexpr int defaultTimeoutMs = 5000;

    // Waits at most `timeoutMs` for the file (named through its links).
    explicit SharedFileLock (const juce::File& file, int timeoutMs = defaultTimeoutMs);
    ~SharedFileLock();

    // True when the save may go on: the lock is held, or none can be had for this file (see above).
    bool isLocked() const noexcept { return locked; }

    // True when other programs' saves of the file wait for this one: the lock between processes is held.
    bool excludesOtherPrograms() const noexcept { return betweenPrograms; }

    // The lock file of a file: beside the file its links lead to, named after it.
    static juce::File lockFileFor (const juce::File& file);

private:
    // Takes the lock between processes, waiting at most `timeoutMs`; false when another program holds it that
    // long. Where no lock can be had for the file, true without a hold.
    bool takeBetweenPrograms (int timeoutMs);
    // Ends the hold between processes, or hands it to a nested lock of the same file that is still held.
    void releaseBetweenPrograms();

    std::unique_lock<std::recursive_mutex> inProcess;
    juce::File target;  // the file, its links followed
    // The lock file's descriptor, open while this lock holds the lock between processes; a nested lock of the same
    // file held by the same thread shares its outer one's and holds none.
    int lockFile = -1;
    bool betweenPrograms = false;
    bool locked = false;
    // The lock taken before this one and still held: the locks held form a list, read and changed only by the
    // thread holding the process's lock (which one thread at a time can hold).
    SharedFileLock* outer = nullptr;
   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> windowsLock;
   #endif

    JUCE_DECLARE_NON_COPYABLE (SharedFileLock)
};
