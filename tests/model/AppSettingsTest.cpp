#include "model/AppSettings.h"
#include "model/SettingsFileOptions.h"
#include "support/ProcessorFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using zarvo::test::testHome;

namespace
{
juce::File settingsFile()
{
    return AppSettings::getStorageOptions().getDefaultFile();
}

// Reads the file as it is on disk, without any owner's memory.
juce::String onDisk (const juce::String& key)
{
    auto options = AppSettings::getStorageOptions();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file (settingsFile(), options);
    return file.getValue (key, "<absent>");
}

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppSettings::deleteInstance();
        settingsFile().deleteFile();
    }
    void TearDown() override { AppSettings::deleteInstance(); }
};

// The keys the standalone wrapper keeps in the shared file through the application's own settings object.
const juce::StringArray wrapperKeys { "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX", "windowY" };
} // namespace

TEST_F (AppSettingsTest, OptionsOfTheSharedSettingsFile)
{
    const auto o = AppSettings::getStorageOptions();
    EXPECT_EQ (o.applicationName, "Zarvo - Tarnu");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
    EXPECT_EQ (settingsFile(), testHome().getChildFile (".config/Zarvo - Tarnu/Zarvo - Tarnu.settings"));
}

TEST_F (AppSettingsTest, OneInstanceCreatedOnDemand)
{
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), nullptr);
    auto* first = AppSettings::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (AppSettings::getInstance(), first);
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), first);
    EXPECT_FALSE (settingsFile().exists()); // the file is opened on first use only

    AppSettings::deleteInstance();
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), nullptr);
    AppSettings::deleteInstance(); // nothing to delete
    EXPECT_NE (AppSettings::getInstance(), nullptr);
}

TEST_F (AppSettingsTest, CrossThreadAskersGetTheSameInstance)
{
    std::vector<AppSettings*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = AppSettings::getInstance(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ (s, seen[0]);
    EXPECT_NE (seen[0], nullptr);
}

TEST_F (AppSettingsTest, LastIrFileFallsBackToTheMusicFolder)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    auto* settings = AppSettings::getInstance();
    EXPECT_EQ (settings->getLastIRFile(), music);

    const auto chosen = testHome().getChildFile ("irs/cab.wav");
    ASSERT_TRUE (chosen.create());
    settings->setLastIRFile (chosen);
    EXPECT_EQ (settings->getLastIRFile(), chosen);
    EXPECT_EQ (settings->getUserSettings()->getValue (AppSettings::lastIRFileKey), chosen.getFullPathName());

    // A folder is fine too; a file that went away is not.
    settings->setLastIRFile (chosen.getParentDirectory());
    EXPECT_EQ (settings->getLastIRFile(), chosen.getParentDirectory());
    settings->setLastIRFile (testHome().getChildFile ("gone.wav"));
    EXPECT_EQ (settings->getLastIRFile(), music);
    EXPECT_EQ (settings->getUserSettings()->getValue (AppSettings::lastIRFileKey), testHome().getChildFile ("gone.wav").getFullPathName());

    // Values edited into the file that are no full path are ignored.
    for (const char* hostile : { "relative/cab.wav", "cab.wav", ".", "" })
    {
        settings->getUserSettings()->setValue (AppSettings::lastIRFileKey, hostile);
        EXPECT_EQ (settings->getLastIRFile(), music) << hostile;
    }
}

TEST_F (AppSettingsTest, SavedWhenDeletedAndReadByTheNextInstance)
{
    const auto chosen = testHome().getChildFile ("saved.wav");
    ASSERT_TRUE (chosen.create());
    AppSettings::getInstance()->setLastIRFile (chosen);
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), "<absent>"); // saved 3 s later or on deletion
    AppSettings::deleteInstance();
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getFullPathName());
    EXPECT_EQ (AppSettings::getInstance()->getLastIRFile(), chosen);
}

TEST_F (AppSettingsTest, AnInstanceWithoutChangesWritesNothing)
{
    AppSettings::getInstance()->getLastIRFile();
    AppSettings::deleteInstance();
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (AppSettingsTest, TwoOwnersKeepEachOthersKeys)
{
    // The standalone application's settings object, owning the wrapper's keys, on the same file.
    SharedSettingsFile application (AppSettings::getStorageOptions(), wrapperKeys);
    auto* appSettings = AppSettings::getInstance();
    appSettings->getUserSettings(); // both have read the (empty) file now

    application.setValue ("filterState", "12.abc");
    application.setValue ("windowX", 40);
    ASSERT_TRUE (application.saveIfChanged());

    const auto chosen = testHome().getChildFile ("owners.wav");
    ASSERT_TRUE (chosen.create());
    appSettings->setLastIRFile (chosen);
    ASSERT_TRUE (appSettings->getUserSettings()->saveIfChanged());
    EXPECT_EQ (onDisk ("filterState"), "12.abc"); // not erased by the other owner's stale memory
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getFullPathName());

    application.setValue ("shouldMuteInput", false);
    ASSERT_TRUE (application.saveIfChanged());
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getFullPathName());
    EXPECT_EQ (onDisk ("shouldMuteInput"), "0");
    EXPECT_EQ (onDisk ("windowX"), "40");

    // A removed key is not brought back by the other owner.
    application.removeValue ("windowX");
    ASSERT_TRUE (application.saveIfChanged());
    appSettings->setLastIRFile (chosen.getParentDirectory());
    AppSettings::deleteInstance();
    EXPECT_EQ (onDisk ("windowX"), "<absent>");
    EXPECT_EQ (onDisk ("filterState"), "12.abc");
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getParentDirectory().getFullPathName());

    // And the other way round: a key of the other owner's that this owner's memory holds is not written.
    application.setValue (AppSettings::lastIRFileKey, "/stale/by/mistake.wav");
    application.setValue ("audioSetup", "<DEVICESETUP/>");
    ASSERT_TRUE (application.saveIfChanged());
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getParentDirectory().getFullPathName());
    EXPECT_EQ (onDisk ("audioSetup"), "<DEVICESETUP/>");
}

TEST_F (AppSettingsTest, ALaterOwnerSavesAfterAnEarlierOneWasDestroyed)
{
    auto application = std::make_unique<SharedSettingsFile> (AppSettings::getStorageOptions(), wrapperKeys);
    const auto chosen = testHome().getChildFile ("order.wav");
    ASSERT_TRUE (chosen.create());
    AppSettings::getInstance()->setLastIRFile (chosen);
    application->setValue ("filterState", "1.x");
    AppSettings::deleteInstance(); // the last processor goes first...
    application.reset();           // ...then the application saves its own settings
    EXPECT_EQ (onDisk (AppSettings::lastIRFileKey), chosen.getFullPathName());
    EXPECT_EQ (onDisk ("filterState"), "1.x");
}

TEST_F (AppSettingsTest, TheLastProcessorDeletesTheInstance)
{
    auto first = std::make_unique<ZarvoAudioProcessor>();
    auto second = std::make_unique<ZarvoAudioProcessor>();
    auto* settings = AppSettings::getInstance();
    ASSERT_NE (settings, nullptr);

    first.reset();
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), settings);
    second.reset();
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), nullptr);

    // A processor made afterwards gets a new one on first use.
    auto third = std::make_unique<ZarvoAudioProcessor>();
    EXPECT_NE (AppSettings::getInstance(), nullptr);
    third.reset();
    EXPECT_EQ (AppSettings::getInstanceWithoutCreating(), nullptr);
}
