#include "standalone/ZarvoStandaloneApp.h"

#include "model/AppSettings.h"
#include "support/ImageProbes.h"
#include "ui/CabSelectionControls.h"
#include "ui/EditorFixture.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// The application with its quitting observed instead of ending the test program's message loop.
class QuitCountingApp : public ZarvoStandaloneApp
{
public:
    int quits = 0;

protected:
    void quitNow() override { ++quits; }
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
