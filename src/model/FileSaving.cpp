#include "model/FileSaving.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <fcntl.h>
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

// A new file beside `target`, hidden, made for this save only (an existing name is never reused).
int createSiblingFile (const juce::File& target, juce::File& created)
{
    static std::atomic<juce::uint32> counter { 0 };
    juce::Random random ((juce::int64) juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32) ^ counter++);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        created = target.getSiblingFile ("." + target.getFileName() + ".saving-" + juce::String::toHexString (random.nextInt64()));
        const int fd = ::open (created.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncFolderOf (const juce::File& file)
{
    const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
}
} // namespace

juce::File followLinks (const juce::File& path)
{
    auto current = path;
    for (int hop = 0; hop < 40; ++hop)
    {
        char buffer[PATH_MAX];
        const auto length = ::readlink (current.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (length < 0)
            return current;

        const juce::String target (juce::CharPointer_UTF8 (buffer), juce::CharPointer_UTF8 (buffer + length));
        current = juce::File::isAbsolutePath (target) ? juce::File (target) : current.getParentDirectory().getChildFile (target);
    }
    return path;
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

    juce::File temporary;
    const int fd = createSiblingFile (target, temporary);
    if (fd < 0)
        return FileSaveResult::failure (problemOf (errno), target, errno);

    const auto fail = [&] (int error) {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return FileSaveResult::failure (problemOf (error), target, error);
    };

    if (exists)
    {
        // The file keeps its permissions (and, where this program may, its owner).
        if (::fchmod (fd, existing.st_mode & 07777) != 0)
        {
            const int error = errno;
            ::close (fd);
            return fail (error);
        }
        if (::geteuid() == 0)
            (void) ::fchown (fd, existing.st_uid, existing.st_gid);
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

    syncFolderOf (target);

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
// One for the whole process, whichever file: saves are rare and short, and the inter-process lock of the
// framework cannot tell the threads of one process apart.
std::recursive_mutex& inProcessSaves()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Tries until the time is up, as the framework's inter-process lock does: a timed wait on the mutex itself would
// be the C library's clock-based lock, which this toolchain's thread sanitizer does not see taken.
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

// The names this thread holds: a nested lock of the same file takes no second inter-process lock, whose release
// would end the outer one's.
thread_local juce::StringArray namesHeldByThisThread;
} // namespace

juce::String SharedFileLock::lockNameFor (const juce::File& file)
{
    const auto path = FileSaving::followLinks (file).getFullPathName();
   #if JUCE_WINDOWS
    const juce::String user = juce::SystemStats::getLogonName();
   #else
    const juce::String user ((int) ::getuid());
   #endif
    return "ZarvoTarnu-" + juce::String::toHexString (user.hashCode()) + "-" + juce::String::toHexString (path.hashCode64());
}

SharedFileLock::SharedFileLock (const juce::File& file, int timeoutMs)
    : inProcess (inProcessSaves(), std::defer_lock), name (lockNameFor (file))
{
    const auto startMs = juce::Time::getMillisecondCounter();
    if (! lockWithin (inProcess, timeoutMs))
        return;

    const bool nested = namesHeldByThisThread.contains (name);
    if (! nested)
    {
        const auto waited = (int) (juce::Time::getMillisecondCounter() - startMs);
        betweenProcesses = std::make_unique<juce::InterProcessLock> (name);
        if (! betweenProcesses->enter (juce::jmax (0, timeoutMs - waited)))
        {
            betweenProcesses.reset();
            inProcess.unlock();
            return;
        }
    }

    namesHeldByThisThread.add (name);
    locked = true;
}

SharedFileLock::~SharedFileLock()
{
    if (! locked)
        return;

    namesHeldByThisThread.remove (namesHeldByThisThread.indexOf (name)); // one entry: an outer lock keeps its own
    betweenProcesses.reset();
}
