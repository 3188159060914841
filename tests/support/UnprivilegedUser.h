#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test
{
// Root reads, writes and creates files whatever the permissions say. While this exists, a test run as root acts as
// a user with no rights of its own on the test's files (the system's "nobody"), so that a file of mode 0000, or a
// folder of mode 0555, stops it as it stops a user; the test's home folder is made passable for that user (only
// passable: what lies in it keeps its own modes). Run as any other user, it changes nothing.
// `writableFolder`, when given, is one that user may write in meanwhile (what a save keeps beside the file it
// saves, such as a lock, can then be made there), as the user's own folder would be.
class ScopedUnprivilegedUser
{
public:
    static constexpr uid_t nobody = 65534;

    explicit ScopedUnprivilegedUser (const juce::File& writableFolder = {})
    {
        if (::geteuid() != 0)
            return;
        ::chmod (testHome().getFullPathName().toRawUTF8(), 0711);
        struct stat info {};
        if (writableFolder != juce::File() && ::stat (writableFolder.getFullPathName().toRawUTF8(), &info) == 0)
        {
            opened = writableFolder;
            openedMode = info.st_mode & 07777;
            ::chmod (opened.getFullPathName().toRawUTF8(), 0777);
        }
        switched = ::seteuid (nobody) == 0;
    }

    ~ScopedUnprivilegedUser()
    {
        if (switched)
            (void) ::seteuid (0);
        if (opened != juce::File())
            ::chmod (opened.getFullPathName().toRawUTF8(), openedMode);
    }

    ScopedUnprivilegedUser (const ScopedUnprivilegedUser&) = delete;
    ScopedUnprivilegedUser& operator= (const ScopedUnprivilegedUser&) = delete;

private:
    bool switched = false;
    juce::File opened;
    mode_t openedMode = 0;
};
} // namespace zarvo::test
