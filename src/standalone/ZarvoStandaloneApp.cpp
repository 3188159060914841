#include "standalone/ZarvoStandaloneApp.h"

#include "model/AppSettings.h"
#include "model/FileSaving.h"
#include "model/ZarvoConstants.h"
#include "standalone/MidiInputGuard.h"

namespace
{
// The framework's window. Its close button, and on Linux the desktop's request to close it, ask the application
// to quit like every other quit request, so a question or a file chooser that is open is closed first.
class ZarvoStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        else
            juce::StandaloneFilterWindow::closeButtonPressed();
    }

    // The wrapper's "Options" menu, item for item; the state files are saved and loaded by our own code (see
    // StandaloneOptionsMenu).
    void buttonClicked (juce::Button*) override
    {
        StandaloneOptionsMenu::build().showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

private:
    // Everything the enabled MIDI inputs send reaches the processor through this (declared after the base, so it
    // takes its place once the wrapper has set up the devices, and gives it back before they are shut down).
    MidiInputGuard midiInputGuard { pluginHolder->player, pluginHolder->deviceManager };

    static void menuChosen (int result, ZarvoStandaloneWindow* window)
    {
        if (window != nullptr && result != 0 && ! window->optionsMenu.handle (result))
            window->handleMenuResult (result);
    }

    StandaloneOptionsMenu optionsMenu { [this] { return pluginHolder->processor.get(); }, pluginHolder->settings.get() };
};

void requestQuitOfRunningApplication()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

ZarvoStandaloneApp::ZarvoStandaloneApp()
{
    // The file AppSettings keeps too: the options are the same, and each object saves only its own keys.
    appProperties.setStorageParameters (AppSettings::getStorageOptions());
    appProperties.showProblem = [this] (const juce::String& title, const juce::String& message) {
        // A save may fail on the thread that saves; boxes belong to the message thread.
        juce::MessageManager::callAsync ([app = juce::WeakReference<ZarvoStandaloneApp> (this), title, message] {
            if (app != nullptr)
                app->showSettingsProblem (title, message, [app] {
                    if (app != nullptr && app->quitWhenSettingsProblemIsSeen)
                        requestQuitOfRunningApplication();
                });
        });
    };
    lookAndFeel.makeDefault();
}

// The look-and-feel stops being the default before it is destroyed (its holder does that), then the empty window
// and the settings go.
ZarvoStandaloneApp::~ZarvoStandaloneApp() = default;

const juce::String ZarvoStandaloneApp::getApplicationName() { return ZarvoInfo::productName; }

const juce::String ZarvoStandaloneApp::getApplicationVersion() { return ZarvoInfo::version; }

juce::StandaloneFilterWindow* ZarvoStandaloneApp::createWindow()
{
    // The wrapper keeps its keys in the application's user settings, which it does not own. MIDI comes from the
    // inputs enabled in the audio settings (kept in "audioSetup"), not from every device that appears.
    return new ZarvoStandaloneWindow (getApplicationName(),
                                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                      appProperties.getUserSettings(),
                                      false,
                                      {},
                                      nullptr,
                                      {},
                                      false);
}

void ZarvoStandaloneApp::initialise (const juce::String&)
{
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);

    // A settings file that could not be read is kept until a setting really changes: what the window re-states
    // when it quits (the state, the device setup, the position it opened at) is no change.
    if (appProperties.startedWithoutReadableFile())
    {
        appProperties.setValuesAsSaved ([this] (juce::PropertySet& settings) {
            auto& holder = *mainWindow->pluginHolder;
            holder.savePluginState();
            holder.saveAudioDeviceState();
            settings.setValue ("windowX", mainWindow->getX());
            settings.setValue ("windowY", mainWindow->getY());
        });
    }

    quitSignals = std::make_unique<QuitSignals> (requestQuitOfRunningApplication);
}

void ZarvoStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // Modal windows are told to close with result 0, the most recently shown last; their callbacks run
    // asynchronously, so the quit is tried again a little later.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (quitRetryMs, requestQuitOfRunningApplication);
        return;
    }

    // A settings file that cannot be written is said while there is still a window to say it in: the quit goes
    // on once the user has seen it.
    if (saveSettingsBeforeQuitting())
    {
        quitWhenSettingsProblemIsSeen = true;
        return;
    }

    quitNow();
}

bool ZarvoStandaloneApp::saveSettingsBeforeQuitting()
{
    const int problemsBefore = appProperties.getNumProblemsReported();

    // What the window and the device setup would write as they go, written now.
    if (auto* settings = appProperties.getUserSettings(); settings != nullptr && mainWindow != nullptr)
    {
        mainWindow->pluginHolder->saveAudioDeviceState();
        settings->setValue ("windowX", mainWindow->getX());
        settings->setValue ("windowY", mainWindow->getY());
    }

    appProperties.saveIfNeeded();
    if (auto* shared = AppSettings::getInstanceWithoutCreating())
        if (const auto failure = shared->saveIfChanged())
            appProperties.reportWriteFailure (*failure);

    return appProperties.getNumProblemsReported() != problemsBefore;
}

void ZarvoStandaloneApp::showSettingsProblem (const juce::String& title, const juce::String& message, std::function<void()> seen)
{
    juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                                           .withTitle (title)
                                           .withMessage (message)
                                           .withButton ("OK")
                                           .withAssociatedComponent (mainWindow.get()),
                                       [seen = std::move (seen)] (int) {
                                           if (seen != nullptr)
                                               seen();
                                       });
}

void ZarvoStandaloneApp::shutdown()
{
    // The window saves its position, stops the audio, deletes the editor and the processor (the last processor
    // deletes AppSettings, which saves its key), saves the device setup and closes the devices.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
    quitSignals = nullptr;
}

START_JUCE_APPLICATION (ZarvoStandaloneApp)
