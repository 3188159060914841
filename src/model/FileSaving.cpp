#include "model/FileSaving.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
 #include <dirent.h>
 #include <fcntl.h>
 #include <string>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

FileSaveResult FileSaveResult::failure (Problem problem, const juce::File& file, int error)
{
    FileSaveResult result;
    result.problem = problem;
    result.file = file;
    result.error = error;
    return result;
}

juce::String FileSaveResult::describe() const
{
    switch (problem)
    {
        case Problem::none:     return "it was written";
        case Problem::readOnly: return "the file or its folder is read-only";
        case Problem::notAFile: return "there is no plain file but something else in its place";
        case Problem::noSpace:  return "the disk is full";
        case Problem::busy:     return "another program kept it locked for its own save";
        case Problem::noFolder: return "its folder could not be created (" + juce::String (std::strerror (error)).toLowerCase() + ")";
        case Problem::unreadable:
            return "it could not be read just before, and a file that cannot be read is not written over"
                   + (error != 0 ? " (" + juce::String (std::strerror (error)).toLowerCase() + ")" : juce::String());
        case Problem::failed:   break;
    }
    return error != 0 ? juce::String (std::strerror (error)).toLowerCase() : juce::String ("the system refused it");
}

namespace FileSaving
{
namespace
{
// Bytes the tests' simulated disk has left; negative when there is no such limit.
std::atomic<long long> simulatedBytesFree { -1 };
// The error the tests' simulated file system without locks gives every lock; 0 when there is none.
std::atomic<int> simulatedLockError { 0 };
// What the tests look at in each new file of a save; null when nothing.
std::atomic<const std::function<void (const juce::File&)>*> newFileWatch { nullptr };

FileSaveResult::Problem problemOf (int error)
{
    switch (error)
    {
        case ENOSPC:
       #ifdef EDQUOT
        case EDQUOT:
       #endif
        case EFBIG:
            return FileSaveResult::Problem::noSpace;
        case EACCES:
        case EPERM:
        case EROFS:
            return FileSaveResult::Problem::readOnly;
        case EISDIR:
            return FileSaveResult::Problem::notAFile;
        default:
            return FileSaveResult::Problem::failed;
    }
}
} // namespace

ScopedSpaceLimit::ScopedSpaceLimit (long long bytesFree) { simulatedBytesFree.store (bytesFree); }
ScopedSpaceLimit::~ScopedSpaceLimit() { simulatedBytesFree.store (-1); }

ScopedLockRefusal::ScopedLockRefusal (int error) { simulatedLockError.store (error); }
ScopedLockRefusal::~ScopedLockRefusal() { simulatedLockError.store (0); }

ScopedNewFileWatch::ScopedNewFileWatch (std::function<void (const juce::File&)> look) : watch (std::move (look))
{
    newFileWatch.store (&watch);
}
ScopedNewFileWatch::~ScopedNewFileWatch() { newFileWatch.store (nullptr); }

#if ! JUCE_WINDOWS

namespace
{
// One write call, as the disk (or the tests' simulated one) takes it: fewer bytes than asked when it fills up.
ssize_t writeSome (int fd, const char* data, size_t numBytes)
{
    auto left = simulatedBytesFree.load();
    if (left < 0)
        return ::write (fd, data, numBytes);

    if (left == 0)
    {
        errno = ENOSPC;
        return -1;
    }

    const auto allowed = (size_t) std::min<long long> (left, (long long) numBytes);
    const auto written = ::write (fd, data, allowed);
    if (written > 0)
        simulatedBytesFree.fetch_sub (written);
    return written;
}

bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = writeSome (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
        {
            errno = ENOSPC;
            return false;
        }
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

bool hasNoWritePermission (const struct stat& info, const juce::File& file)
{
    // A user who made the file read-only meant it, also where the system would let this user write anyway.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
}

// The name of a save's new file of `target` starts so; random hexadecimal digits follow.
juce::String newFilePrefix (const juce::File& target)
{
    return "." + target.getFileName() + ".saving-";
}

// A new file beside `target`, hidden, made for this save only (an existing name is never reused), with the
// permissions `mode`.
int createSiblingFile (const juce::File& target, juce::File& created, mode_t mode)
{
    static std::atomic<juce::uint32> counter { 0 };
    juce::Random random ((juce::int64) juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32) ^ counter++);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        created = target.getSiblingFile (newFilePrefix (target) + juce::String::toHexString (random.nextInt64()));
        const int fd = ::open (created.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Flushes the folder's entries (the rename) to the disk; the system's error, or 0. A file system that cannot flush
// a folder at all says so with EINVAL: its renames are as safe as it makes them.
int syncFolderOf (const juce::File& file)
{
    const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    const int error = ::fsync (folder) == 0 || errno == EINVAL ? 0 : errno;
    ::close (folder);
    return error;
}

// The folder part of an absolute path, and its last name.
std::pair<std::string, std::string> splitPath (const std::string& path)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return { {}, path };
    return { slash == 0 ? std::string ("/") : path.substr (0, slash), path.substr (slash + 1) };
}

std::string childPath (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// `path` with its links followed as the system follows them (see followLinks); empty when it cannot be (more
// than `hopsLeft` links, a loop). Resolves what exists with the system's own realpath, and what does not yet
// exist from the real place of the folder it is in.
std::string resolvedPath (const std::string& path, int& hopsLeft)
{
    char resolved[PATH_MAX];
    if (::realpath (path.c_str(), resolved) != nullptr)
        return resolved;
    if (errno == ELOOP)
        return {};

    const auto [folderPath, name] = splitPath (path);
    if (folderPath.empty() || name.empty())
        return path;

    struct stat info {};
    if (::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        // A link whose target is not there yet: the target, read from the folder the link really lies in.
        char buffer[PATH_MAX];
        const auto length = ::readlink (path.c_str(), buffer, sizeof (buffer) - 1);
        if (length < 0 || --hopsLeft < 0)
            return {};
        const std::string linkTarget (buffer, (size_t) length);
        if (linkTarget.rfind ('/', 0) == 0)
            return resolvedPath (linkTarget, hopsLeft);
        const auto folder = resolvedPath (folderPath, hopsLeft);
        return folder.empty() ? std::string() : resolvedPath (childPath (folder, linkTarget), hopsLeft);
    }

    // Nothing there yet: the name in its folder's real place.
    const auto folder = resolvedPath (folderPath, hopsLeft);
    if (folder.empty())
        return {};
    if (name == ".")
        return folder;
    if (name == "..")
        return splitPath (folder).first.empty() ? folder : splitPath (folder).first;
    return childPath (folder, name);
}

// Whether `name` is one of the new files a save of `target` makes: its prefix, then hexadecimal digits only.
bool isNewFileOf (const juce::String& name, const juce::String& prefix)
{
    if (! name.startsWith (prefix) || name.length() == prefix.length())
        return false;
    return name.substring (prefix.length()).containsOnly ("0123456789abcdefABCDEF");
}

// What the saves of `target` left when their program was killed before it ended: removed. Call only while the
// file's lock between programs is held, when none of its saves can be running.
void removeUnfinishedSaves (const juce::File& target)
{
    const auto prefix = newFilePrefix (target);
    const auto folderPath = target.getParentDirectory().getFullPathName();
    DIR* folder = ::opendir (folderPath.toRawUTF8());
    if (folder == nullptr)
        return;

    while (const auto* entry = ::readdir (folder))
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (entry->d_name));
        if (! isNewFileOf (name, prefix))
            continue;
        struct stat info {};
        if (::fstatat (::dirfd (folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode))
            ::unlinkat (::dirfd (folder), entry->d_name, 0);
    }
    ::closedir (folder);
}
} // namespace

juce::File followLinks (const juce::File& path)
{
    int hopsLeft = 40;
    const auto resolved = resolvedPath (path.getFullPathName().toStdString(), hopsLeft);
    return resolved.empty() ? path : juce::File (juce::String::fromUTF8 (resolved.c_str()));
}

bool isPlainFile (const juce::File& path)
{
    struct stat info {};
    return ::stat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileSaveResult replaceContents (const juce::File& path, const void* data, size_t numBytes)
{
    const auto target = followLinks (path);
    const auto targetPath = target.getFullPathName();
    target.getParentDirectory().createDirectory();

    struct stat existing {};
    const bool exists = ::lstat (targetPath.toRawUTF8(), &existing) == 0;
    if (exists)
    {
        if (! S_ISREG (existing.st_mode))
            return FileSaveResult::failure (FileSaveResult::Problem::notAFile, target);
        if (hasNoWritePermission (existing, target))
            return FileSaveResult::failure (FileSaveResult::Problem::readOnly, target);
    }

    struct stat folder {};
    if (::stat (target.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0)
        return FileSaveResult::failure (problemOf (errno), target, errno);
    if ((folder.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return FileSaveResult::failure (FileSaveResult::Problem::readOnly, target);

    // Made readable by this user alone, so that nobody can open it before it has the old file's permissions.
    juce::File temporary;
    const int fd = createSiblingFile (target, temporary, exists ? S_IRUSR | S_IWUSR : 0644);
    if (fd < 0)
        return FileSaveResult::failure (problemOf (errno), target, errno);

    if (const auto* look = newFileWatch.load())
        (*look) (temporary);

    const auto fail = [&] (int error) {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return FileSaveResult::failure (problemOf (error), target, error);
    };

    if (exists)
    {
        // The file keeps its group, which any member of it may give it, and its owner where this program may; the
        // group first, since a change of group clears the set-group bit the permissions may hold.
        if (::geteuid() == 0)
            (void) ::fchown (fd, existing.st_uid, existing.st_gid);
        else
            (void) ::fchown (fd, (uid_t) -1, existing.st_gid);

        if (::fchmod (fd, existing.st_mode & 07777) != 0)
        {
            const int error = errno;
            ::close (fd);
            return fail (error);
        }
    }

    if (! writeAll (fd, static_cast<const char*> (data), numBytes) || ::fsync (fd) != 0)
    {
        const int error = errno;
        ::close (fd);
        return fail (error);
    }

    if (::close (fd) != 0)
        return fail (errno);

    if (::rename (temporary.getFullPathName().toRawUTF8(), targetPath.toRawUTF8()) != 0)
        return fail (errno);

    if (const int error = syncFolderOf (target); error != 0)
        juce::Logger::writeToLog ("WARNING: " + targetPath + " was written, but its folder could not be flushed to the disk ("
                                  + juce::String (std::strerror (error)).toLowerCase() + "): the new contents may not survive a crash");

    FileSaveResult result;
    result.file = target;
    return result;
}

#else

juce::File followLinks (const juce::File& path)
{
    return path.isSymbolicLink() ? path.getLinkedTarget() : path;
}

bool isPlainFile (const juce::File& path)
{
    return path.existsAsFile();
}

FileSaveResult replaceContents (const juce::File& path, const void* data, size_t numBytes)
{
    const auto target = followLinks (path);
    target.getParentDirectory().createDirectory();
    if (target.isDirectory())
        return FileSaveResult::failure (FileSaveResult::Problem::notAFile, target);
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return FileSaveResult::failure (FileSaveResult::Problem::readOnly, target);

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return FileSaveResult::failure (FileSaveResult::Problem::readOnly, target);
        // Every byte is checked: the stream's final flush does not report a short write.
        if (! out.write (data, numBytes))
            return FileSaveResult::failure (FileSaveResult::Problem::noSpace, target);
        out.flush();
        if (out.getStatus().failed())
            return FileSaveResult::failure (FileSaveResult::Problem::noSpace, target);
    }
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return FileSaveResult::failure (FileSaveResult::Problem::noSpace, target);
    if (! temporary.overwriteTargetFileWithTemporary())
        return FileSaveResult::failure (FileSaveResult::Problem::failed, target);

    FileSaveResult result;
    result.file = target;
    return result;
}

#endif
} // namespace FileSaving

//==============================================================================
namespace
{
// One for the whole process, whichever file: saves are rare and short, and the lock between processes cannot
// tell the threads of one process apart.
std::recursive_mutex& inProcessSaves()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// The innermost lock held, the head of the list of held locks (see SharedFileLock::outer). A plain pointer, read
// and written only under inProcessSaves: nothing here needs a destructor at a thread's or the program's end, so
// the library can be unloaded whenever its host wishes.
SharedFileLock* innermostHeld = nullptr;

// Tries until the time is up: a timed wait on the mutex itself would be the C library's clock-based lock, which
// this toolchain's thread sanitizer does not see taken.
bool lockWithin (std::unique_lock<std::recursive_mutex>& lock, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! lock.try_lock())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

juce::File SharedFileLock::lockFileFor (const juce::File& file)
{
    const auto real = FileSaving::followLinks (file);
    return real.getSiblingFile ("." + real.getFileName() + ".lock");
}

SharedFileLock::SharedFileLock (const juce::File& file, int timeoutMs)
    : inProcess (inProcessSaves(), std::defer_lock), target (FileSaving::followLinks (file))
{
    const auto start = std::chrono::steady_clock::now();
    if (! lockWithin (inProcess, timeoutMs))
        return;

    // A nested lock of a file this thread holds already shares the outer one's hold: a second hold of the same
    // lock file would end the first one's when it is released.
    const SharedFileLock* holding = innermostHeld;
    while (holding != nullptr && holding->target != target)
        holding = holding->outer;

    if (holding != nullptr)
    {
        betweenPrograms = holding->betweenPrograms;
    }
    else
    {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
        if (! takeBetweenPrograms (juce::jmax (0, timeoutMs - (int) waited.count())))
        {
            inProcess.unlock();
            return;
        }
    }

    outer = innermostHeld;
    innermostHeld = this;
    locked = true;
}

#if ! JUCE_WINDOWS

bool SharedFileLock::takeBetweenPrograms (int timeoutMs)
{
    // The folder a save will write to anyway; where it cannot be made or written, the save says why itself. One the
    // user made read-only gets no lock file either (also where the system would let this user write).
    const auto lockPath = lockFileFor (target);
    lockPath.getParentDirectory().createDirectory();
    struct stat folder {};
    if (::stat (lockPath.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0 || (folder.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;

    // Never through a link, never a pipe that would wait for a writer, and only a private file of this user.
    const int fd = ::open (lockPath.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                           S_IRUSR | S_IWUSR);
    if (fd < 0)
        return true;
    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        ::close (fd);
        return true;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const int refusal = FileSaving::simulatedLockError.load();
        const int error = refusal != 0 ? refusal : (::flock (fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno);
        if (error == 0)
            break;

        if (error != EWOULDBLOCK && error != EINTR)
        {
            // No locks on this file system: the save goes on at once, as it did before there were locks.
            ::close (fd);
            return true;
        }

        if (error == EWOULDBLOCK && std::chrono::steady_clock::now() >= deadline)
        {
            // Another program holds it past the time allowed.
            ::close (fd);
            return false;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    lockFile = fd;
    betweenPrograms = true;
    FileSaving::removeUnfinishedSaves (target);
    return true;
}

void SharedFileLock::releaseBetweenPrograms()
{
    if (lockFile < 0)
        return;

    // A nested lock of the same file still held keeps the hold.
    for (auto* other = innermostHeld; other != nullptr; other = other->outer)
    {
        if (other->target == target)
        {
            other->lockFile = std::exchange (lockFile, -1);
            return;
        }
    }

    ::close (std::exchange (lockFile, -1));  // ends the hold
}

#else

bool SharedFileLock::takeBetweenPrograms (int timeoutMs)
{
    windowsLock = std::make_unique<juce::InterProcessLock> ("ZarvoTarnu-" + juce::String::toHexString (target.getFullPathName().hashCode64()));
    betweenPrograms = windowsLock->enter (timeoutMs);
    if (! betweenPrograms)
        windowsLock.reset();
    return betweenPrograms;
}

void SharedFileLock::releaseBetweenPrograms()
{
    windowsLock.reset();
}

#endif

SharedFileLock::~SharedFileLock()
{
    if (! locked)
        return;

    // Out of the list of held locks (the innermost one, unless locks end in another order than they began).
    for (auto** link = &innermostHeld; *link != nullptr; link = &(*link)->outer)
    {
        if (*link == this)
        {
            *link = outer;
            break;
        }
    }
    releaseBetweenPrograms();
}
