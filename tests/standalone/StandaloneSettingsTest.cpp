#include "standalone/StandaloneSettings.h"

#include "model/AppSettings.h"
#include "model/FileSaving.h"
#include "support/TestEnvironment.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo::test;

namespace
{
juce::File settingsFile() { return AppSettings::getStorageOptions().getDefaultFile(); }

// The bytes a file holds (none for a folder).
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

class StandaloneSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppSettings::deleteInstance();
        settingsFile().deleteRecursively();
        settingsFile().getParentDirectory().createDirectory();
        logger().clear();
    }

    void TearDown() override
    {
        AppSettings::deleteInstance();
        settingsFile().deleteRecursively();
    }

    // The application's settings object, with what it shows the user collected in `shown` ("title: message").
    std::unique_ptr<StandaloneSettings> open()
    {
        auto settings = std::make_unique<StandaloneSettings>();
        settings->setStorageParameters (AppSettings::getStorageOptions());
        settings->showProblem = [this] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };
        return settings;
    }

    juce::StringArray shown;

    static int warnings() { return logger().countStartingWith ("WARNING: the settings file " + settingsFile().getFullPathName()); }

    // What the wrapper writes when it quits, as it would write it on a first start.
    static void restateDefaults (juce::PropertySet& settings)
    {
        settings.setValue ("filterState", "8.VMjLgDC...");
        settings.setValue ("audioSetup", juce::var());
        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("windowX", 356);
        settings.setValue ("windowY", 170);
    }
};

struct Unreadable
{
    const char* what;
    std::function<void (const juce::File&)> make;
};

const juce::String validText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                               "  <VALUE name=\"windowX\" val=\"40\"/>\n  <VALUE name=\"zarvoLastIRFile\" val=\"/music/cab.wav\"/>\n"
                               "</PROPERTIES>\n";

const std::vector<Unreadable> unreadableFiles {
    { "not XML", [] (const juce::File& f) { f.replaceWithText ("windowX=40\nthis is no settings file\n"); } },
    { "truncated", [] (const juce::File& f) { f.replaceWithText (validText.substring (0, validText.length() / 2 + 7)); } },
    // Read in part by the framework's parser: a tag that lost its '>', and garbage after the document.
    { "a tag without its '>'", [] (const juce::File& f) { f.replaceWithText (validText.replace ("val=\"40\"/>", "val=\"40\"/")); } },
    { "garbage after it", [] (const juce::File& f) { f.replaceWithText (validText + "garbage"); } },
    { "empty", [] (const juce::File& f) { f.create(); } },
    { "other XML", [] (const juce::File& f) { f.replaceWithText ("<PRESETS><VALUE name=\"windowX\" val=\"40\"/></PRESETS>"); } },
    { "a folder", [] (const juce::File& f) { f.createDirectory(); f.getChildFile ("inside").replaceWithText ("kept"); } },
};
} // namespace

TEST_F (StandaloneSettingsTest, AnUnreadableFileStartsWithDefaultsSaysSoOnceAndIsKeptUntilASettingChanges)
{
    for (const auto& unreadable : unreadableFiles)
    {
        SCOPED_TRACE (unreadable.what);
        settingsFile().deleteRecursively();
        unreadable.make (settingsFile());
        const auto before = bytesOf (settingsFile());
        logger().clear();
        shown.clear();

        auto settings = open();
        auto* user = settings->getUserSettings();
        ASSERT_NE (user, nullptr);
        EXPECT_TRUE (settings->startedWithoutReadableFile());
        EXPECT_TRUE (user->getAllProperties().getAllKeys().isEmpty());
        EXPECT_FALSE (user->containsKey ("windowX"));
        EXPECT_EQ (warnings(), 1);

        // Start and quit without a change: what the window re-states leaves the file as it was.
        settings->setValuesAsSaved (restateDefaults);
        restateDefaults (*user);
        EXPECT_TRUE (settings->saveIfNeeded());
        settings->closeFiles();
        settings = open();
        settings->getUserSettings();
        settings->setValuesAsSaved (restateDefaults);
        settings.reset();

        EXPECT_EQ (bytesOf (settingsFile()), before);
        EXPECT_EQ (settingsFile().isDirectory(), juce::String (unreadable.what) == "a folder");
        EXPECT_EQ (warnings(), 2); // once per start
        // Shown where the user sees it too, once per start.
        ASSERT_EQ (shown.size(), 2) << shown.joinIntoString ("\n");
        EXPECT_TRUE (shown[0].startsWith ("Settings not read: The settings file " + settingsFile().getFullPathName() + " could not be read"));

        // A real change is written over it: the file then holds the application's keys.
        logger().clear();
        settings = open();
        settings->setValuesAsSaved (restateDefaults);
        settings->getUserSettings()->setValue ("windowX", 12);
        const bool written = settings->saveIfNeeded();
        EXPECT_EQ (settings->saveIfNeeded(), written); // a failed write is tried again, and fails again
        settings.reset();

        if (settingsFile().isDirectory())
        {
            EXPECT_FALSE (written);
            EXPECT_TRUE (settingsFile().getChildFile ("inside").existsAsFile());
            // Unreadable at start, unwritable at the saves: each said once.
            EXPECT_EQ (warnings(), 2);
            EXPECT_EQ (logger().countStartingWith ("WARNING: the settings file " + settingsFile().getFullPathName() + " could not be written"), 1);
        }
        else
        {
            EXPECT_TRUE (written);
            auto options = AppSettings::getStorageOptions();
            options.millisecondsBeforeSaving = -1;
            juce::PropertiesFile reread (settingsFile(), options);
            EXPECT_TRUE (reread.isValidFile());
            EXPECT_EQ (reread.getValue ("windowX"), "12");
            EXPECT_EQ (reread.getValue ("filterState"), "8.VMjLgDC...");
            EXPECT_EQ (warnings(), 1);
        }
    }
}

TEST_F (StandaloneSettingsTest, AReadableFileIsReadSilentlyAndOnlyTheWrappersKeysAreWritten)
{
    settingsFile().replaceWithText (validText);

    auto settings = open();
    auto* user = settings->getUserSettings();
    EXPECT_FALSE (settings->startedWithoutReadableFile());
    EXPECT_EQ (user->getIntValue ("windowX"), 40);
    EXPECT_EQ (warnings(), 0);
    EXPECT_EQ (user->getOwnedKeys(), StandaloneSettings::wrapperKeys());

    // AppSettings changes its key meanwhile; the application's save keeps that value.
    const auto chosen = testHome().getChildFile ("chosen.wav");
    ASSERT_TRUE (chosen.create());
    AppSettings::getInstance()->setLastIRFile (chosen);
    AppSettings::deleteInstance();

    user->setValue ("windowX", 77);
    user->setValue (AppSettings::lastIRFileKey, "/stale/copy.wav");
    settings.reset();

    auto options = AppSettings::getStorageOptions();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile reread (settingsFile(), options);
    EXPECT_EQ (reread.getValue ("windowX"), "77");
    EXPECT_EQ (reread.getValue (AppSettings::lastIRFileKey), chosen.getFullPathName());
    EXPECT_EQ (warnings(), 0);
}

// A save that cannot be written (a read-only folder or file, a full disk) leaves the file to the byte, and says
// why, once, on the standard error and where the user sees it.
TEST_F (StandaloneSettingsTest, ASaveThatCannotBeWrittenLeavesTheFileAsItWasAndSaysWhyOnce)
{
    const auto folder = settingsFile().getParentDirectory();
    const auto permissions = [] (const juce::File& f, int mode) { return ::chmod (f.getFullPathName().toRawUTF8(), (mode_t) mode) == 0; };
    const struct
    {
        const char* what;
        std::function<bool()> make;
        std::function<void()> undo;
        const char* reason;
    } cases[] = {
        { "a read-only folder", [&] { return permissions (folder, 0555); }, [&] { permissions (folder, 0755); }, "the file or its folder is read-only" },
        { "a read-only file", [&] { return permissions (settingsFile(), 0444); }, [&] { permissions (settingsFile(), 0644); }, "the file or its folder is read-only" },
        { "a full disk", [] { return true; }, [] {}, "the disk is full" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settingsFile().replaceWithText (validText);
        const auto before = bytesOf (settingsFile());
        logger().clear();
        shown.clear();

        auto settings = open();
        auto* user = settings->getUserSettings();
        ASSERT_FALSE (settings->startedWithoutReadableFile());
        ASSERT_TRUE (c.make());
        {
            const FileSaving::ScopedSpaceLimit full (juce::String (c.what) == "a full disk" ? 100 : -1);
            user->setValue ("windowX", 77);
            EXPECT_FALSE (settings->saveIfNeeded());
            user->setValue ("windowY", 78);
            EXPECT_FALSE (settings->saveIfNeeded());
            settings.reset();
        }
        c.undo();

        EXPECT_EQ (bytesOf (settingsFile()), before);
        // Nothing is left beside the file but the lock its saves take.
        auto beside = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        beside.removeFirstMatchingValue (SharedFileLock::lockFileFor (settingsFile()));
        EXPECT_EQ (beside.size(), 1);
        EXPECT_EQ (logger().countStartingWith ("WARNING: the settings file " + settingsFile().getFullPathName() + " could not be written: "
                                               + c.reason),
                   1);
        ASSERT_EQ (shown.size(), 1);
        EXPECT_EQ (shown[0], "Settings not saved: The settings file " + settingsFile().getFullPathName() + " could not be written: "
                                 + c.reason + ". It is as it was before; the settings changed since are not kept.");
    }
}

// A settings file kept elsewhere through a link: a save writes the link's target, and the link stays.
TEST_F (StandaloneSettingsTest, ASettingsFileThatIsALinkIsWrittenThroughIt)
{
    const auto elsewhere = testHome().getChildFile ("dotfiles/zarvo.settings");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (elsewhere.replaceWithText (validText));
    settingsFile().deleteRecursively();
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);

    auto settings = open();
    EXPECT_EQ (settings->getUserSettings()->getIntValue ("windowX"), 40);
    settings->getUserSettings()->setValue ("windowX", 77);
    EXPECT_TRUE (settings->saveIfNeeded());
    settings.reset();

    EXPECT_TRUE (settingsFile().isSymbolicLink());
    auto options = AppSettings::getStorageOptions();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile reread (elsewhere, options);
    EXPECT_EQ (reread.getValue ("windowX"), "77");
    EXPECT_EQ (reread.getValue (AppSettings::lastIRFileKey), "/music/cab.wav");
    EXPECT_TRUE (shown.isEmpty());
    elsewhere.getParentDirectory().deleteRecursively();
}

namespace
{
juce::String onDisk (const juce::String& key)
{
    auto options = AppSettings::getStorageOptions();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file (settingsFile(), options);
    return file.getValue (key, "<absent>");
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (FileSaving::replaceContents (file, bytes.data(), bytes.size()).succeeded());
}
} // namespace

// A whole file followed by NUL bytes or white space (a write cut off by a crash, an interrupted save of an older
// build) is read: every key stays, the other owner's too, through the application's save.
TEST_F (StandaloneSettingsTest, AWholeFileWithATailIsReadAndEveryKeyKept)
{
    const struct
    {
        const char* what;
        std::string tail;
    } cases[] = {
        { "four NUL bytes", std::string (4, '\0') },
        { "white space and NUL bytes", "\n \t\r\n" + std::string (100, '\0') + " \n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (settingsFile(), validText.toStdString() + c.tail);
        shown.clear();
        logger().clear();

        auto settings = open();
        EXPECT_FALSE (settings->startedWithoutReadableFile());
        EXPECT_EQ (settings->getUserSettings()->getIntValue ("windowX"), 40);
        settings->getUserSettings()->setValue ("windowX", 77);
        EXPECT_TRUE (settings->saveIfNeeded());
        settings.reset();

        EXPECT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");
        EXPECT_EQ (warnings(), 0);
        EXPECT_EQ (onDisk ("windowX"), "77");
        EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), "/music/cab.wav");
    }
}

// A file that cannot be read is kept beside it, under a name that says so, before a save writes a new one, and the
// box says where. A copy that holds the same bytes is used again; an earlier copy is never written over. The
// other owner of the file (AppSettings) keeps it the same way.
TEST_F (StandaloneSettingsTest, AnUnreadableFileIsKeptBesideItBeforeANewOneIsWritten)
{
    const auto copy = [] (int number) {
        return settingsFile().getSiblingFile (settingsFile().getFileName() + ".damaged" + (number > 1 ? "-" + juce::String (number) : ""));
    };
    const auto text = validText.toStdString();
    const struct
    {
        const char* what;
        std::string bytes;
        int copyNumber; // where its bytes are kept
    } cases[] = {
        { "cut by three bytes", text.substr (0, text.size() - 3), 1 },
        { "a line after the root", text + "<VALUE name=\"windowY\" val=\"5\"/>\n", 2 },
        { "cut by three bytes again", text.substr (0, text.size() - 3), 1 },
        { "no XML", "windowX=40\n", 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (settingsFile(), c.bytes);
        shown.clear();

        auto settings = open();
        settings->getUserSettings();
        ASSERT_TRUE (settings->startedWithoutReadableFile());
        EXPECT_EQ (bytesOf (copy (c.copyNumber)), c.bytes);
        ASSERT_EQ (shown.size(), 1);
        EXPECT_TRUE (shown[0].contains (" could not be read (it is damaged, or it is not a settings file)")) << shown[0];
        EXPECT_TRUE (shown[0].contains ("Its contents are kept in " + copy (c.copyNumber).getFullPathName() + ".")) << shown[0];

        // The first real change writes a new file; the copy stays as it was.
        settings->getUserSettings()->setValue ("windowX", 12);
        EXPECT_TRUE (settings->saveIfNeeded());
        settings.reset();
        EXPECT_EQ (onDisk ("windowX"), "12");
        EXPECT_EQ (bytesOf (copy (c.copyNumber)), c.bytes);
    }
    EXPECT_EQ (bytesOf (copy (1)), cases[0].bytes);
    EXPECT_EQ (bytesOf (copy (2)), cases[1].bytes);
    EXPECT_FALSE (copy (4).exists());

    // AppSettings, in a plug-in, keeps the copy the same way, and says where on the standard error.
    writeBytes (settingsFile(), cases[1].bytes);
    logger().clear();
    const auto chosen = testHome().getChildFile ("kept.wav");
    ASSERT_TRUE (chosen.create());
    AppSettings::getInstance()->setLastIRFile (chosen);
    AppSettings::deleteInstance();
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getFullPathName());
    EXPECT_EQ (bytesOf (copy (2)), cases[1].bytes);
    EXPECT_FALSE (copy (4).exists());
    EXPECT_EQ (logger().countStartingWith ("WARNING: the settings file " + settingsFile().getFullPathName() + " could not be read "
                                           "(it is damaged, or it is not a settings file): the last impulse-response file is not "
                                           "known; its contents are kept in " + copy (2).getFullPathName()),
               1);
}

// A file that was read at start (or written since) and cannot be read when a save comes (damaged meanwhile, or no
// longer readable for this user) holds the other owner's keys as far as anyone knows: neither owner writes over it
// with its own keys alone. The save fails and says why.
TEST_F (StandaloneSettingsTest, AFileReadAtStartThatCannotBeReadAtASaveIsNotWrittenOver)
{
    const auto text = validText.toStdString();
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
        const char* reason;
    } cases[] = {
        { "damaged meanwhile", [&] { writeBytes (settingsFile(), text.substr (0, text.size() - 3)); }, [] {},
          "it could not be read just before, and a file that cannot be read is not written over" },
        { "no longer readable for this user", [] { ::chmod (settingsFile().getFullPathName().toRawUTF8(), 0200); },
          [] { ::chmod (settingsFile().getFullPathName().toRawUTF8(), 0644); },
          "it could not be read just before, and a file that cannot be read is not written over (permission denied)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (settingsFile(), text);
        shown.clear();
        logger().clear();

        // The application's settings, after a first save of their own.
        auto settings = open();
        settings->getUserSettings()->setValue ("windowX", 1);
        ASSERT_TRUE (settings->saveIfNeeded());
        settings->getUserSettings()->setValue ("windowX", 2);
        auto* shared = AppSettings::getInstance();
        shared->setLastIRFile (testHome());

        c.make();
        const auto before = bytesOf (settingsFile());
        {
            const ScopedUnprivilegedUser asAUser (settingsFile().getParentDirectory());
            EXPECT_FALSE (settings->saveIfNeeded());
            const auto failure = shared->saveIfChanged();
            ASSERT_TRUE (failure.has_value());
            EXPECT_EQ (failure->describe(), c.reason);
        }
        c.undo();
        EXPECT_EQ (bytesOf (settingsFile()), before);
        ASSERT_EQ (shown.size(), 1);
        EXPECT_EQ (shown[0], "Settings not saved: The settings file " + settingsFile().getFullPathName() + " could not be written: "
                                 + c.reason + ". It is as it was before; the settings changed since are not kept.");

        settings.reset();
        AppSettings::deleteInstance();
        settingsFile().getSiblingFile (settingsFile().getFileName() + ".damaged").deleteFile();
    }
}

// Why a file was not read or written is its real cause, not a guess: a file this user may not read, a folder that
// cannot be created.
TEST_F (StandaloneSettingsTest, TheUserIsToldTheRealCause)
{
    // A file this user may not read: nothing of it can be kept, so it is never written over.
    writeBytes (settingsFile(), validText.toStdString());
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0), 0);
    {
        const ScopedUnprivilegedUser asAUser (settingsFile().getParentDirectory());
        auto settings = open();
        settings->getUserSettings();
        ASSERT_TRUE (settings->startedWithoutReadableFile());
        settings->getUserSettings()->setValue ("windowX", 12);
        EXPECT_FALSE (settings->saveIfNeeded());
        settings.reset();
    }
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (shown.size(), 2);
    EXPECT_EQ (shown[0], "Settings not read: The settings file " + settingsFile().getFullPathName() + " could not be read (this user "
                         "may not read it). The application starts with default settings; the file stays as it is.");
    EXPECT_TRUE (shown[1].startsWith ("Settings not saved: The settings file " + settingsFile().getFullPathName() + " could not be written: "
                                      "it could not be read just before, and a file that cannot be read is not written over")) << shown[1];
    EXPECT_EQ (bytesOf (settingsFile()), validText.toStdString());

    // A settings folder this user may not create.
    settingsFile().getParentDirectory().deleteRecursively();
    shown.clear();
    ASSERT_EQ (::chmod (settingsFile().getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
    {
        const ScopedUnprivilegedUser asAUser;
        auto settings = open();
        settings->getUserSettings()->setValue ("windowX", 12);
        EXPECT_FALSE (settings->startedWithoutReadableFile());
        EXPECT_FALSE (settings->saveIfNeeded());
        settings.reset();
    }
    ::chmod (settingsFile().getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], "Settings not saved: The settings file " + settingsFile().getFullPathName() + " could not be written: its folder "
                         "could not be created (permission denied). It is as it was before; the settings changed since are not kept.");
    EXPECT_FALSE (settingsFile().getParentDirectory().exists());
    settingsFile().getParentDirectory().createDirectory();
}

// A pipe in the file's place (or a device) is never opened: opening it waits for a writer that never comes, and the
// application would hang before its window opened.
TEST_F (StandaloneSettingsTest, APipeInTheFilesPlaceIsNeverOpened)
{
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0644), 0);

    std::atomic<bool> done { false };
    std::thread opening ([this, &done] {
        auto settings = open();
        settings->getUserSettings()->setValue ("windowX", 12);
        settings->saveIfNeeded();
        AppSettings::getInstance()->getLastIRFile();
        AppSettings::deleteInstance();
        done = true;
    });

    for (int waited = 0; waited < 5000 && ! done; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_TRUE (done.load()) << "the settings were still opening the pipe after 5 s";
    if (! done)
    {
        // Whatever waits for a writer gets one that writes nothing, so the test ends.
        for (int i = 0; i < 100 && ! done; ++i)
        {
            const int fd = ::open (settingsFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    }
    opening.join();

    struct stat info {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    ASSERT_EQ (shown.size(), 2) << shown.joinIntoString ("\n");
    EXPECT_TRUE (shown[0].startsWith ("Settings not read: ")) << shown[0];
    EXPECT_TRUE (shown[1].contains ("could not be written: there is no plain file but something else in its place")) << shown[1];
    settingsFile().deleteFile();
}

// An unreadable file whose copy cannot be made (its folder read-only) is not written over either, and the save
// says why in the words of any save that cannot write there.
TEST_F (StandaloneSettingsTest, AnUnreadableFileThatCannotBeKeptIsNotWrittenOver)
{
    const auto folder = settingsFile().getParentDirectory();
    const auto cut = validText.toStdString().substr (0, (size_t) validText.length() - 3);
    writeBytes (settingsFile(), cut);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    {
        const ScopedUnprivilegedUser asAUser;
        auto settings = open();
        settings->getUserSettings()->setValue ("windowX", 12);
        EXPECT_TRUE (settings->startedWithoutReadableFile());
        EXPECT_FALSE (settings->saveIfNeeded());
        settings.reset();
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (bytesOf (settingsFile()), cut);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    ASSERT_EQ (shown.size(), 2) << shown.joinIntoString ("\n");
    EXPECT_TRUE (shown[0].endsWith ("The application starts with default settings; the file stays as it is.")) << shown[0];
    EXPECT_EQ (shown[1], "Settings not saved: The settings file " + settingsFile().getFullPathName() + " could not be written: the file or "
                         "its folder is read-only. It is as it was before; the settings changed since are not kept.");
}
