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
#include <vector>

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
    const auto varTmp = scenarioArguments()[0];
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

// The child: for each file and time its arguments name after the first, takes the file's lock within that time, and
// when it got it, saves the file. Says "lock: taken|refused after N ms, other programs wait: yes|no" for each, and
// at the end what /var/tmp holds.
int takeTheLock()
{
    const auto arguments = scenarioArguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2)
    {
        const juce::File file (arguments[i]);
        const auto start = std::chrono::steady_clock::now();
        const SharedFileLock lock (file, arguments[i + 1].getIntValue());
        std::cout << "lock: " << (lock.isLocked() ? "taken" : "refused") << " after " << juce::String (millisecondsSince (start), 0)
                  << " ms, other programs wait: " << (lock.excludesOtherPrograms() ? "yes" : "no") << std::endl;
        if (lock.isLocked())
            std::cout << "save: " << FileSaving::replaceContents (file, "child", 5).describe() << std::endl;
    }

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/var/tmp"), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    std::cout << "in /var/tmp: " << (names.isEmpty() ? juce::String ("nothing") : names.joinIntoString (", ")) << std::endl;
    return 0;
}

const ScenarioRegistration takingTheLock (scenarioName, takeTheLock, ScenarioDisplay::none, replaceVarTmp);

struct Try
{
    juce::File file;
    int timeoutMs = 0;
};

// What another program says of each lock it tries now, one line each, then what its /var/tmp holds; empty when the
// machine allows no mount namespace for the /var/tmp asked for.
juce::StringArray whatAnotherProgramGets (const std::vector<Try>& tries, const char* varTmp = varTmpAsItIs)
{
    juce::StringArray arguments { varTmp };
    for (const auto& t : tries)
        arguments.addArray ({ t.file.getFullPathName(), juce::String (t.timeoutMs) });
    const auto run = runScenario (scenarioName, 60, arguments);
    if (run.exitCode == cannotMountExitCode)
    {
        std::cout << "This machine allows no mount namespace (" << run.output.fromFirstOccurrenceOf ("cannot mount here: ", false, false).trim()
                  << "): the case with /var/tmp " << varTmp << " is not tried." << std::endl;
        return {};
    }
    if (! run.ended || run.exitCode != 0)
        return { "the child failed: " + run.output };
    juce::StringArray said;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("lock: ") || line.startsWith ("in /var/tmp: "))
            said.add (line);
    return said;
}

bool refusedAtOnce (const juce::StringArray& said)
{
    return said[0].startsWith ("lock: refused after ") && said[0].fromFirstOccurrenceOf ("after ", false, false).getIntValue() < 1000;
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
            EXPECT_TRUE (refusedAtOnce (whatAnotherProgramGets ({ { file } }))) << "while the nested lock is held";
        }
        EXPECT_TRUE (refusedAtOnce (whatAnotherProgramGets ({ { file } }))) << "after the nested lock ended";
    }
    EXPECT_TRUE (whatAnotherProgramGets ({ { file } })[0].startsWith ("lock: taken")) << "after the outer lock ended";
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
        const char* varTmp;
        Try tried;                       // the spelling the other program tries, and for how long
        const char* expected;            // the start of what the other program says
    } cases[] = {
        // One program each (a program takes seconds to start under the sanitizers), trying in turn.
        { "the file itself, held through a linked configuration folder and a relative link", folders.throughConfigLink(), varTmpAsItIs, { folders.target(), 0 }, "lock: refused" },
        { "through a home reached by a link", folders.throughConfigLink(), varTmpAsItIs, { folders.throughHomeLink(), 0 }, "lock: refused" },
        { "held past the time allowed", folders.throughConfigLink(), varTmpAsItIs, { folders.throughHomeLink(), 300 }, "lock: refused" },
        { "with /var/tmp read-only", folders.target(), varTmpReadOnly, { folders.target(), 0 }, "lock: refused" },
        { "not held, with /var/tmp empty", std::nullopt, varTmpEmpty, { folders.throughHomeLink(), 0 }, "lock: taken" },
    };

    for (size_t first = 0; first < std::size (cases);)
    {
        // The cases with the same hold and /var/tmp go to one program.
        auto last = first + 1;
        while (last < std::size (cases) && cases[last].held == cases[first].held && juce::String (cases[last].varTmp) == cases[first].varTmp)
            ++last;
        std::vector<Try> tries;
        for (auto i = first; i < last; ++i)
            tries.push_back (cases[i].tried);

        std::optional<SharedFileLock> held;
        if (cases[first].held)
        {
            held.emplace (*cases[first].held, 1000);
            ASSERT_TRUE (held->isLocked() && held->excludesOtherPrograms()) << cases[first].what;
        }
        const auto said = whatAnotherProgramGets (tries, cases[first].varTmp);
        held.reset();

        for (auto i = first; i < last && ! said.isEmpty(); ++i)
        {
            const auto& c = cases[i];
            const auto& line = said[(int) (i - first)];
            EXPECT_TRUE (line.startsWith (c.expected)) << c.what << ":\n" << said.joinIntoString ("\n");
            const auto waitedMs = line.fromFirstOccurrenceOf ("after ", false, false).getIntValue();
            EXPECT_GE (waitedMs, c.tried.timeoutMs) << c.what;
            EXPECT_LT (waitedMs, c.tried.timeoutMs + 1000) << c.what;
            if (juce::String (c.expected) == "lock: taken")
            {
                EXPECT_TRUE (line.contains ("other programs wait: yes")) << c.what << ":\n" << said.joinIntoString ("\n");
                EXPECT_EQ (folders.target().loadFileAsString(), "child") << c.what;
            }
            if (juce::String (c.varTmp) == varTmpEmpty)
                EXPECT_EQ (said[said.size() - 1], "in /var/tmp: nothing") << c.what;
        }
        first = last;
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
