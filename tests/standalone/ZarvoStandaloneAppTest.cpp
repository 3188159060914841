#include "standalone/ZarvoStandaloneApp.h"

#include "model/AppSettings.h"
#include "support/ImageProbes.h"
#include "ui/CabSelectionControls.h"
#include "ui/EditorFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarvo::test;

namespace
{
// The application with its quitting observed instead of ending the test program's message loop.
class QuitCountingApp : public ZarvoStandaloneApp
{
public:
    int quits = 0;
    // The settings problems shown ("title: message"), and how to close the last one's box.
    juce::StringArray problemsShown;
    std::function<void()> closeProblemBox;

protected:
    void quitNow() override { ++quits; }

    void showSettingsProblem (const juce::String& title, const juce::String& message, std::function<void()> seen) override
    {
        problemsShown.add (title + ": " + message);
        closeProblemBox = std::move (seen);
    }
};

// The framework allows an application object only inside an application: while this lives, the test program
// passes for one.
class ScopedApp
{
public:
    ScopedApp()
    {
        previous = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<QuitCountingApp>();
    }

    ~ScopedApp()
    {
        app.reset();
        juce::JUCEApplicationBase::createInstance = previous;
    }

    QuitCountingApp* operator->() { return app.get(); }

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous = nullptr;
    std::unique_ptr<QuitCountingApp> app;
};

bool haveDisplay() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

int numModal() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

juce::Colour defaultComboFace()
{
    juce::ComboBox combo;
    combo.setBounds (0, 0, 200, 30);
    return paintComponent (combo, juce::Colours::magenta).getPixelAt (20, 15);
}
} // namespace

TEST (ZarvoStandaloneApp, ItsLookAndFeelIsTheDefaultWhileItLivesAndIsUnsetBeforeItGoes)
{
    logger().clear();
    const auto faceBefore = defaultComboFace();
    {
        ScopedApp app;
        EXPECT_EQ (app->getApplicationName(), "Zarvo - Tarnu");
        EXPECT_EQ (app->getApplicationVersion(), "2.0.0");
        EXPECT_TRUE (app->moreThanOneInstanceAllowed());
        EXPECT_EQ (juce::JUCEApplication::getInstance(), static_cast<juce::JUCEApplicationBase*> (&*app.operator->()));

        EXPECT_EQ (defaultComboFace(), juce::Colour (StandaloneWindowLookAndFeel::field));
        EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                   juce::Colour (StandaloneWindowLookAndFeel::background));

        // Its settings object is over the file AppSettings keeps, and owns the wrapper's keys there.
        auto* settings = app->getSettings().getUserSettings();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getFile(), AppSettings::getStorageOptions().getDefaultFile());
        EXPECT_EQ (settings->getOwnedKeys(),
                   juce::StringArray ({ "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX", "windowY" }));
        EXPECT_EQ (app->getWindow(), nullptr);
    }
    // Destroying a look-and-feel that is still the default makes the framework assert.
    EXPECT_EQ (logger().countStartingWith ("JUCE Assertion failure"), 0) << logger().lines().joinIntoString ("\n");
    EXPECT_EQ (defaultComboFace(), faceBefore);
}

TEST (ZarvoStandaloneApp, QuitsAtOnceWhenNoWindowIsOpenModally)
{
    ScopedApp app;
    ASSERT_EQ (numModal(), 0);
    app->systemRequestedQuit();
    EXPECT_EQ (app->quits, 1);
    pumpMessages (ZarvoStandaloneApp::quitRetryMs * 2);
    EXPECT_EQ (app->quits, 1);
}

// A settings file that cannot be written is shown before the quit, which waits for the box to be closed; a
// second quit says nothing new. The file stays as it was. The application's own keys and AppSettings' key (the
// last impulse-response file) are saved on separate paths: each of them, alone, brings the box and the wait.
TEST (ZarvoStandaloneApp, AQuitShowsASettingsFileThatCannotBeWrittenAndWaitsForTheBox)
{
    AppSettings::deleteInstance();
    const auto file = AppSettings::getStorageOptions().getDefaultFile();
    const auto folder = file.getParentDirectory();
    folder.createDirectory();
    const auto lostImpulseResponse = "WARNING: the settings file " + file.getFullPathName()
                                     + " could not be written: the file or its folder is read-only: the last impulse-response file is not kept";
    const struct
    {
        const char* what;
        bool windowKeys;
        bool impulseResponse;
    } cases[] = {
        { "the window's keys and the impulse-response file", true, true },
        { "the window's keys alone", true, false },
        { "the impulse-response file alone", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"40\"/>\n</PROPERTIES>\n"));
        const auto before = file.loadFileAsString();
        logger().clear();
        {
            ScopedApp app;
            app->getSettings().getUserSettings();
            if (c.windowKeys)
                app->getSettings().getUserSettings()->setValue ("windowX", 41);
            if (c.impulseResponse)
                AppSettings::getInstance()->setLastIRFile (folder);
            ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

            app->systemRequestedQuit();
            pumpMessages (20);
            EXPECT_EQ (app->quits, 0);
            ASSERT_EQ (app->problemsShown.size(), 1);
            EXPECT_TRUE (app->problemsShown[0].startsWith ("Settings not saved: The settings file " + file.getFullPathName()
                                                           + " could not be written: the file or its folder is read-only."));
            EXPECT_EQ (logger().countStartingWith (lostImpulseResponse), c.impulseResponse ? 1 : 0);

            app->closeProblemBox();
            ASSERT_TRUE (pumpUntil ([&] { return app->quits > 0; }, 2000));
            EXPECT_EQ (app->quits, 1);
            EXPECT_EQ (app->problemsShown.size(), 1);
            AppSettings::deleteInstance();
        }
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (file.loadFileAsString(), before);
    }
    file.deleteFile();
}

// The options menu's "Save current state..." writes the state whole, or leaves the chosen file as it was.
TEST (ZarvoStandaloneApp, ASavedStateFileIsWholeOrAsItWas)
{
    ZarvoAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto file = testHome().getChildFile ("states/mine.state");

    ASSERT_TRUE (saveProcessorState (processor, file).succeeded());
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, state);

    ASSERT_TRUE (file.replaceWithText ("an older state"));
    {
        const FileSaving::ScopedSpaceLimit full ((long long) state.getSize() / 2);
        const auto result = saveProcessorState (processor, file);
        EXPECT_EQ (result.problem, FileSaveResult::Problem::noSpace);
    }
    EXPECT_EQ (file.loadFileAsString(), "an older state");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

namespace
{
// The options menu as the window shows it, over a real processor and a settings store, with the file choosers
// answered and the failures collected ("title: message").
class OptionsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        menu.askForFile = [this] (bool toSave, const juce::File& start, std::function<void (const juce::File&)> chosen) {
            asked.add (juce::String (toSave ? "save from " : "open from ") + start.getFullPathName());
            chosen (answer);
        };
        menu.showFailure = [this] (const juce::String& title, const juce::String& message) { failures.add (title + ": " + message); };
    }

    // Chooses the item with this text in the menu, the chooser answering `file`.
    void choose (const juce::String& itemText, const juce::File& file)
    {
        int item = 0;
        const auto options = StandaloneOptionsMenu::build();
        for (juce::PopupMenu::MenuItemIterator it (options); it.next();)
            if (it.getItem().text == itemText)
                item = it.getItem().itemID;
        ASSERT_NE (item, 0) << itemText;

        answer = file;
        EXPECT_TRUE (menu.handle (item));
        pumpMessages (5);
    }

    std::string stateNow()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return std::string (static_cast<const char*> (state.getData()), state.getSize());
    }

    ZarvoAudioProcessor processor;
    juce::PropertySet settings;
    StandaloneOptionsMenu menu { [this] { return &processor; }, &settings };
    juce::File answer;
    juce::StringArray asked;
    juce::StringArray failures;
};

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (FileSaving::replaceContents (file, bytes.data(), bytes.size()).succeeded());
}
} // namespace

TEST_F (OptionsMenuTest, TheMenuHasTheWrappersItemsAndLeavesTheWindowsOwnToIt)
{
    juce::StringArray items;
    const auto options = StandaloneOptionsMenu::build();
    for (juce::PopupMenu::MenuItemIterator it (options); it.next();)
        if (! it.getItem().isSeparator)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (items.joinIntoString (" | "),
               "1 Audio/MIDI Settings... | 2 Save current state... | 3 Load a saved state... | 4 Reset to default state");
    EXPECT_FALSE (menu.handle (StandaloneOptionsMenu::audioSettings));
    EXPECT_FALSE (menu.handle (StandaloneOptionsMenu::resetState));
    EXPECT_TRUE (asked.isEmpty());
}

// "Save current state...": the state lands whole in the chosen file, which is remembered; on a full disk the file
// stays as it was and the wrapper's words say so, with the reason.
TEST_F (OptionsMenuTest, SaveCurrentStateWritesTheStateWholeOrLeavesTheFile)
{
    const auto file = testHome().getChildFile ("states/through the menu.state");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    choose ("Save current state...", file);
    EXPECT_EQ (asked.joinIntoString (" | "), "save from " + juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), stateNow());
    EXPECT_EQ (settings.getValue (StandaloneOptionsMenu::lastFileKey), file.getFullPathName());
    EXPECT_TRUE (failures.isEmpty());

    // Cancelled: nothing is written or remembered.
    choose ("Save current state...", juce::File());
    EXPECT_EQ (asked[1], "save from " + file.getFullPathName());
    EXPECT_EQ (settings.getValue (StandaloneOptionsMenu::lastFileKey), file.getFullPathName());

    ASSERT_TRUE (file.replaceWithText ("an older state"));
    {
        const FileSaving::ScopedSpaceLimit full ((long long) stateNow().size() / 2);
        choose ("Save current state...", file);
    }
    EXPECT_EQ (file.loadFileAsString(), "an older state");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (failures.joinIntoString (" | "), "Error whilst saving: Couldn't write to the specified file!\n(the disk is full)");
}

// "Load a saved state...": a file that holds no whole state of this program (cut short, empty, another program's,
// no state at all, damaged) changes nothing, is said in the wrapper's words with the reason, and is not
// remembered; a whole state is loaded and remembered.
TEST_F (OptionsMenuTest, LoadASavedStateLoadsOnlyAWholeStateOfThisProgram)
{
    const auto good = testHome().getChildFile ("states/good.state");
    ASSERT_TRUE (good.getParentDirectory().createDirectory());
    parameterOf (processor, ZarvoIds::drive).setValueNotifyingHost (0.7f);
    choose ("Save current state...", good);
    parameterOf (processor, ZarvoIds::drive).setValueNotifyingHost (0.2f);
    pumpMessages (5);
    ASSERT_TRUE (failures.isEmpty());

    juce::MemoryBlock saved;
    ASSERT_TRUE (good.loadFileAsData (saved));
    const std::string whole (static_cast<const char*> (saved.getData()), saved.getSize());
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPluginState"), foreign);
    auto damaged = whole;
    damaged[damaged.find ("/>")] = ' ';

    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "cut short", whole.substr (0, whole.size() / 2), "it is cut short" },
        { "empty", std::string(), "it is empty" },
        { "another program's state", std::string (static_cast<const char*> (foreign.getData()), foreign.getSize()),
          "it holds no state saved by this program" },
        { "no state at all", "some notes\n", "it holds no state saved by this program" },
        { "damaged", damaged, "it is damaged" },
    };

    const auto bad = testHome().getChildFile ("states/bad.state");
    const auto stateBefore = stateNow();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (bad, c.bytes);
        failures.clear();
        choose ("Load a saved state...", bad);
        EXPECT_EQ (failures.joinIntoString (" | "), juce::String ("Error whilst loading: Couldn't read from the specified file!\n(") + c.reason + ")");
        EXPECT_EQ (settings.getValue (StandaloneOptionsMenu::lastFileKey), good.getFullPathName());
        EXPECT_FALSE (processor.ampModelList.stateRestored.load());
        EXPECT_EQ (stateNow(), stateBefore);
    }
    EXPECT_EQ (asked.size(), 1 + (int) std::size (cases));
    EXPECT_EQ (asked[asked.size() - 1], "open from " + good.getFullPathName());

    failures.clear();
    choose ("Load a saved state...", good);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString (" | ");
    EXPECT_NEAR (parameterValue (processor, ZarvoIds::drive), 0.7f, 1e-6f);
    EXPECT_TRUE (processor.ampModelList.stateRestored.load());
    EXPECT_EQ (settings.getValue (StandaloneOptionsMenu::lastFileKey), good.getFullPathName());
}

namespace
{
class StandaloneQuitTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display for the question and the chooser";
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (20);
        EditorFixture::TearDown();
    }

    juce::StringArray presetNamesOnDisk (int index)
    {
        juce::PropertiesFile file (processor->ampModelList.amps[(size_t) index]->userPresetFileOptions);
        juce::StringArray names;
        if (const auto stored = juce::parseXML (file.getValue (SoundSettings::userPresetsKey)))
            for (auto* preset : stored->getChildIterator())
                names.add (preset->getStringAttribute ("name"));
        return names;
    }
};
} // namespace

// Quitting while the user is asked whether to delete a preset and while a file chooser is open: both close as
// if cancelled, nothing is deleted, the slot keeps its cabinet, and the quit that comes 100 ms later goes through.
TEST_F (StandaloneQuitTest, OpenQuestionAndChooserCloseAsCancelledAndTheRetryQuits)
{
    ScopedApp app;

    // A user preset, and the question before deleting it, as the top bar really asks it.
    auto& bar = openEditor().getTopBar();
    bar.saveButton->triggerClick();
    pumpMessages (5);
    bar.nameEditor->setText ("Keep me", false);
    bar.nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (5);
    ASSERT_EQ (presetNamesOnDisk (0), juce::StringArray ("Keep me"));
    bar.deleteButton->triggerClick();
    pumpMessages (5);
    ASSERT_EQ (numModal(), 1);
    ASSERT_NE (dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)), nullptr);

    // And the cabinet strip's file chooser on top of it.
    CabSelectionControls strip (&processor->cabMicSettingsModel);
    auto& cabModel = processor->cabMicSettingsModel;
    const auto stateBefore = cabModel.getCabState (CabMicSettingsModel::cab1);
    const auto cabBefore = cabModel.getCurrentCabIndex (CabMicSettingsModel::cab1);
    strip.getCabBox (CabMicSettingsModel::cab1).setSelectedId (CabSelectionControls::loadCustomIrItemId, juce::sendNotificationSync);
    pumpMessages (5);
    ASSERT_EQ (numModal(), 2);

    app->systemRequestedQuit();
    EXPECT_EQ (app->quits, 0);
    EXPECT_EQ (numModal(), 0);

    ASSERT_TRUE (pumpUntil ([&] { return app->quits > 0; }, 2000));
    EXPECT_EQ (app->quits, 1);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Keep me"));
    EXPECT_EQ (processor->ampModelList.amps[0]->presets.size(), 4u);
    EXPECT_EQ (cabModel.getCabState (CabMicSettingsModel::cab1), stateBefore);
    EXPECT_EQ (cabModel.getCurrentCabIndex (CabMicSettingsModel::cab1), cabBefore);
    EXPECT_EQ (strip.getCabBox (CabMicSettingsModel::cab1).getSelectedId(), cabBefore + 1);

    // Nothing more is retried once the quit went through.
    pumpMessages (ZarvoStandaloneApp::quitRetryMs * 3);
    EXPECT_EQ (app->quits, 1);
}
