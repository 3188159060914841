// The lock each save of a user's file holds, seen from the threads of this program and from other programs: a
// child process of this test program tries it while this one holds it (or not), and says what it got.

#include "model/FileSaving.h"
#include "support/ChildScenario.h"
#include "support/LinkedFolders.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace zarvo::test;

constexpr const char* scenarioName = "take-a-files-lock";
constexpr int cannotMountExitCode = 77;
constexpr const char* varTmpAsItIs = "as it is";
constexpr const char* varTmpReadOnly = "read-only";
constexpr const char* varTmpEmpty = "empty";

juce::File scratchFolder()
{
    const auto folder = testHome().getChildFile ("locks").getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Before the framework starts, in the child: the system's folder for temporary files that the old way of locking
// used, /var/tmp, replaced for this child alone by an empty tmpfs, read-only or not.
int replaceVarTmp()
{
    const auto varTmp = scenarioArguments()[2];
    if (varTmp == varTmpAsItIs)
        return 0;

    juce::String how;
    auto refused = enterMountNamespace (how);
    if (refused.isEmpty())
        refused = mountEmptyTmpfs ("/var/tmp", 1, varTmp == varTmpReadOnly, "1777");
    if (refused.isNotEmpty())
    {
        std::cout << "cannot mount here: " << refused << std::endl;
        return cannotMountExitCode;
    }
    std::cout << "/var/tmp replaced by an empty tmpfs (" << varTmp << ") " << how << std::endl;
    return 0;
}

// The child: takes the lock of the file named by its first argument within the second's milliseconds, and when it
// got it, saves the file. Says "lock: taken|refused", whether other programs wait for it, and what /var/tmp holds.
int takeTheLock()
{
    const auto arguments = scenarioArguments();
    const juce::File file (arguments[0]);
    const auto start = std::chrono::steady_clock::now();
    std::optional<SharedFileLock> lock;
    lock.emplace (file, arguments[1].getIntValue());
    std::cout << "lock: " << (lock->isLocked() ? "taken" : "refused") << " after " << juce::String (millisecondsSince (start), 0)
              << " ms, other programs wait: " << (lock->excludesOtherPrograms() ? "yes" : "no") << std::endl;
    if (lock->isLocked())
        std::cout << "save: " << FileSaving::replaceContents (file, "child", 5).describe() << std::endl;
    lock.reset();

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/var/tmp"), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    std::cout << "in /var/tmp: " << (names.isEmpty() ? juce::String ("nothing") : names.joinIntoString (", ")) << std::endl;
    return 0;
}

const ScenarioRegistration takingTheLock (scenarioName, takeTheLock, ScenarioDisplay::none, replaceVarTmp);

// What another program gets of the file's lock now, trying for `timeoutMs`; empty when the machine allows no
// mount namespace for the /var/tmp asked for.
juce::String whatAnotherProgramGets (const juce::File& file, int timeoutMs, const char* varTmp = varTmpAsItIs)
{
    const auto run = runScenario (scenarioName, 60, { file.getFullPathName(), juce::String (timeoutMs), varTmp });
    if (run.exitCode == cannotMountExitCode)
    {
        std::cout << "This machine allows no mount namespace (" << run.output.fromFirstOccurrenceOf ("cannot mount here: ", false, false).trim()
                  << "): the case with /var/tmp " << varTmp << " is not tried." << std::endl;
        return {};
    }
    if (! run.ended || run.exitCode != 0)
        return "the child failed: " + run.output;
    juce::StringArray said;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("lock: ") || line.startsWith ("save: ") || line.startsWith ("in /var/tmp: "))
            said.add (line);
    return said.joinIntoString ("\n");
}

bool refusedAtOnce (const juce::String& said)
{
    return said.startsWith ("lock: refused after ") && said.fromFirstOccurrenceOf ("after ", false, false).getIntValue() < 1000;
}
} // namespace

//==============================================================================
// Two saves to one file in one process: the second waits for the first; a lock not had in time is said so.
TEST (SharedFileLock, CrossThreadASecondSaveWaitsForTheFirstAndGivesUpAfterItsTime)
{
    const auto file = scratchFolder().getChildFile ("locked.xml");
    std::promise<bool> taken;
    std::atomic<bool> released { false };
    std::thread first ([&] {
        const SharedFileLock lock (file);
        taken.set_value (lock.isLocked());
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        released = true;
    });

    // A first lock that is never taken fails the test instead of holding it.
    auto firstTaken = taken.get_future();
    if (firstTaken.wait_for (std::chrono::seconds (10)) != std::future_status::ready || ! firstTaken.get())
    {
        first.join();
        FAIL() << "the first lock was not taken";
    }

    {
        const SharedFileLock impatient (file, 50);
        EXPECT_FALSE (impatient.isLocked());
    }
    {
        const SharedFileLock patient (file);
        EXPECT_TRUE (patient.isLocked());
        EXPECT_TRUE (released.load());
    }
    first.join();
}

// A save inside a save of the same file (the same thread) takes the lock again; the file stays locked for other
// programs while the nested one is held, after it ends, and until the outer one ends.
TEST (SharedFileLock, ANestedLockKeepsTheFileLockedUntilTheOuterEnds)
{
    const auto file = scratchFolder().getChildFile ("nested.xml");
    {
        const SharedFileLock outer (file, 1000);
        ASSERT_TRUE (outer.isLocked());
        ASSERT_TRUE (outer.excludesOtherPrograms());
        {
            const SharedFileLock nested (file, 0);
            EXPECT_TRUE (nested.isLocked());
            EXPECT_TRUE (nested.excludesOtherPrograms());
            EXPECT_TRUE (refusedAtOnce (whatAnotherProgramGets (file, 0))) << "while the nested lock is held";
        }
        EXPECT_TRUE (refusedAtOnce (whatAnotherProgramGets (file, 0))) << "after the nested lock ended";
    }
    EXPECT_TRUE (whatAnotherProgramGets (file, 0).startsWith ("lock: taken")) << "after the outer lock ended";
}

// Another program trying the lock of a file this program holds, as two programs saving one file at once do: it
// must wait, however each reaches the file and whatever the system's folder for temporary files allows; one
// that waits past its time is refused (the user is told the file is busy). And whatever the programs do, nothing
// lands in /var/tmp.
TEST (SharedFileLock, AnotherProgramWaitsHoweverItReachesTheFile)
{
    const LinkedFolders folders (scratchFolder().getChildFile ("layout"));
    ASSERT_TRUE (folders.target().replaceWithText ("before"));

    const struct
    {
        const char* what;
        std::optional<juce::File> held;  // the spelling this program holds, if any
        juce::File tried;                // the spelling the other program tries
        int timeoutMs;
        const char* varTmp;
        const char* expected;            // the start of what the other program says
    } cases[] = {
        { "the same path", folders.target(), folders.target(), 0, varTmpAsItIs, "lock: refused" },
        { "through a linked configuration folder and a relative link", folders.target(), folders.throughConfigLink(), 0, varTmpAsItIs, "lock: refused" },
        { "through a home reached by a link", folders.throughConfigLink(), folders.throughHomeLink(), 0, varTmpAsItIs, "lock: refused" },
        { "with /var/tmp read-only", folders.target(), folders.target(), 0, varTmpReadOnly, "lock: refused" },
        { "held past the time allowed", folders.target(), folders.throughHomeLink(), 300, varTmpAsItIs, "lock: refused" },
        { "not held", std::nullopt, folders.throughHomeLink(), 0, varTmpEmpty, "lock: taken" },
    };

    for (const auto& c : cases)
    {
        std::optional<SharedFileLock> held;
        if (c.held)
        {
            held.emplace (*c.held, 1000);
            ASSERT_TRUE (held->isLocked() && held->excludesOtherPrograms()) << c.what;
        }
        const auto said = whatAnotherProgramGets (c.tried, c.timeoutMs, c.varTmp);
        held.reset();
        if (said.isEmpty())
            continue;

        EXPECT_TRUE (said.startsWith (c.expected)) << c.what << ":\n" << said;
        const auto waitedMs = said.fromFirstOccurrenceOf ("after ", false, false).getIntValue();
        EXPECT_GE (waitedMs, c.timeoutMs) << c.what;
        EXPECT_LT (waitedMs, c.timeoutMs + 1000) << c.what;
        if (juce::String (c.expected) == "lock: taken")
        {
            EXPECT_TRUE (said.contains ("other programs wait: yes")) << c.what << ":\n" << said;
            EXPECT_TRUE (said.contains ("save: it was written")) << c.what << ":\n" << said;
            EXPECT_EQ (folders.target().loadFileAsString(), "child") << c.what;
        }
        if (juce::String (c.varTmp) == varTmpEmpty)
            EXPECT_TRUE (said.contains ("in /var/tmp: nothing")) << c.what << ":\n" << said;
    }
}

// A file system that offers no locks (a network file system without its lock service): the save goes on at once,
// as it did before there were locks, instead of waiting its whole time and blaming another program.
TEST (SharedFileLock, WhereTheFileSystemHasNoLocksTheSaveGoesOnAtOnce)
{
    const auto file = scratchFolder().getChildFile ("presets.xml");
    for (const int error : { ENOLCK, EOPNOTSUPP, EINVAL })
    {
        const FileSaving::ScopedLockRefusal noLocks (error);
        const auto start = std::chrono::steady_clock::now();
        const SharedFileLock lock (file);
        EXPECT_TRUE (lock.isLocked()) << std::strerror (error);
        EXPECT_FALSE (lock.excludesOtherPrograms()) << std::strerror (error);
        EXPECT_LT (millisecondsSince (start), 500.0) << std::strerror (error);
    }
}

// The lock file is the user's own, private, beside the file. Whatever else stands in its place (put there by
// another program or by hand) is neither followed nor waited for, and stays as it is: the save goes on at once.
TEST (SharedFileLock, TheLockFileIsPrivateAndNothingElseInItsPlaceIsFollowedOrWaitedFor)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("presets.xml");
    {
        const SharedFileLock lock (file);
        ASSERT_TRUE (lock.isLocked() && lock.excludesOtherPrograms());
    }
    const auto lockFile = SharedFileLock::lockFileFor (file);
    EXPECT_EQ (lockFile, folder.getChildFile (".presets.xml.lock"));
    struct stat info {};
    ASSERT_EQ (::lstat (lockFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISREG (info.st_mode));
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    EXPECT_EQ (info.st_uid, ::geteuid());
    ASSERT_TRUE (lockFile.deleteFile());

    const auto elsewhere = folder.getChildFile ("elsewhere");
    const struct
    {
        const char* what;
        std::function<bool()> put;
    } cases[] = {
        { "a link to a file that is not there", [&] { return ::symlink (elsewhere.getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()) == 0; } },
        { "a link to a file", [&] { return elsewhere.replaceWithText ("kept") && ::symlink (elsewhere.getFullPathName().toRawUTF8(), lockFile.getFullPathName().toRawUTF8()) == 0; } },
        { "a folder", [&] { return lockFile.createDirectory().wasOk(); } },
        { "a pipe", [&] { return ::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a file of another user", [&] { return lockFile.replaceWithText ({}) && ::chown (lockFile.getFullPathName().toRawUTF8(), 47301, 47301) == 0; } },
    };

    for (const auto& c : cases)
    {
        lockFile.deleteRecursively();
        ::unlink (lockFile.getFullPathName().toRawUTF8());
        if (! c.put())
        {
            std::cout << "Not tried here (" << std::strerror (errno) << "): " << c.what << std::endl;
            continue;
        }
        const auto existedElsewhere = elsewhere.existsAsFile();
        const auto start = std::chrono::steady_clock::now();
        {
            const SharedFileLock lock (file);
            EXPECT_TRUE (lock.isLocked()) << c.what;
            EXPECT_FALSE (lock.excludesOtherPrograms()) << c.what;
        }
        EXPECT_LT (millisecondsSince (start), 500.0) << c.what;
        EXPECT_EQ (elsewhere.existsAsFile(), existedElsewhere) << c.what;
        if (existedElsewhere)
            EXPECT_EQ (elsewhere.loadFileAsString(), "kept") << c.what;
        elsewhere.deleteFile();
    }
    lockFile.deleteRecursively();
    ::unlink (lockFile.getFullPathName().toRawUTF8());
}
