#include "standalone/StandaloneSettings.h"

#include "model/AppSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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

    static std::unique_ptr<StandaloneSettings> open()
    {
        auto settings = std::make_unique<StandaloneSettings>();
        settings->setStorageParameters (AppSettings::getStorageOptions());
        return settings;
    }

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
