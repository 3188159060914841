#include "standalone/StandaloneSettings.h"

#include "model/AppSettings.h"
#include "model/FileSaving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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
