/*
 * Gives the test process a private mount namespace and mounts tmpfs folders in it, reporting each
 * failure as text built by systemError. enterMountNamespace first tries a plain mount namespace.
 * Failing that, it makes a user namespace with one-to-one user and group maps. It then marks every
 * mount private, recursively. An empty string means success throughout.
 */
#include "support/MountNamespace.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zarvo::test
{
namespace
{
bool writeProcFile (const char* path, const std::string& text)
{
    std::ofstream out (path);
    out << text;
    out.close();
    // good() is checked after close, so a write the kernel refused shows up as false.
    return out.good();
}
} // namespace

juce::String systemError (const char* call, int error)
{
    return juce::String (call) + ": " + juce::String (std::strerror (error)) + " (errno " + juce::String (error) + ")";
}

juce::String enterMountNamespace (juce::String& how)
{
    if (::unshare (CLONE_NEWNS) == 0)
    {
        how = "as a user allowed to mount";
    }
    else
    {
        // The first errno is kept before later calls overwrite it, so a failure message reports
        // both attempts.
        const auto asUser = systemError ("unshare (CLONE_NEWNS)", errno);

        // The numbers are read before the unshare, while they are still this user's real ones.
        const auto uid = ::getuid();
        const auto gid = ::getgid();
        if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return asUser + "; " + systemError ("unshare (CLONE_NEWUSER | CLONE_NEWNS)", errno);

        // The same user and group inside as outside, so the files are this user's.
        if (! writeProcFile ("/proc/self/setgroups", "deny")
            || ! writeProcFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1")
            || ! writeProcFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1"))
            return asUser + "; " + systemError ("the user namespace's maps", errno);

        how = "in a user namespace";
    }

    // Nothing mounted from now on reaches the namespace it came from.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return systemError ("mount (MS_REC | MS_PRIVATE)", errno);
    return {};
}

juce::String mountEmptyTmpfs (const char* folder, int megabytes, bool readOnly, const char* mode)
{
    // With 16 megabytes and mode "0700", the options are "size=16m,mode=0700".
    const auto options = "size=" + std::to_string (megabytes) + "m,mode=" + mode;
    if (::mount ("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), options.c_str()) != 0)
        return systemError ("mount (tmpfs)", errno);
    return {};
}
} // namespace zarvo::test
