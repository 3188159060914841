#include "standalone/ZarvoStandaloneApp.h"

#include "model/AppSettings.h"
#include "model/FileSaving.h"
#include "model/ZarvoConstants.h"
#include "standalone/MidiInputGuard.h"

FileSaveResult saveProcessorState (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return FileSaving::replaceContents (file, state.getData(), state.getSize());
}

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

    // The wrapper's "Options" menu, item for item, but a state saved to a file is written whole or not at all:
    // the wrapper's own save goes through the framework's stream, which reports a write the disk cut short as
    // done, and renames the cut file over the one the user chose.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu m;
        m.addItem (1, TRANS ("Audio/MIDI Settings..."));
        m.addSeparator();
        m.addItem (2, TRANS ("Save current state..."));
        m.addItem (3, TRANS ("Load a saved state..."));
        m.addSeparator();
        m.addItem (4, TRANS ("Reset to default state"));
        m.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

private:
    // Everything the enabled MIDI inputs send reaches the processor through this (declared after the base, so it
    // takes its place once the wrapper has set up the devices, and gives it back before they are shut down).
    MidiInputGuard midiInputGuard { pluginHolder->player, pluginHolder->deviceManager };

    static void menuChosen (int result, ZarvoStandaloneWindow* window)
    {
        if (window == nullptr || result == 0)
            return;
        if (result == 2)
            window->askUserToSaveState();
        else
            window->handleMenuResult (result);
    }

    void askUserToSaveState()
    {
        auto& holder = *pluginHolder;
        holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Save current state"), holder.getLastFile(),
                                                                       juce::StandalonePluginHolder::getFilePatterns ({}));
        const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;

        holder.stateFileChooser->launchAsync (chooserFlags, [&holder] (const juce::FileChooser& chooser) {
            if (chooser.getResult() == juce::File() || holder.processor == nullptr)
                return;

            holder.setLastFile (chooser);
            const auto saved = saveProcessorState (*holder.processor, chooser.getResult());
            if (! saved.succeeded())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst saving"),
                                                        TRANS ("Couldn't write to the specified file!") + "\n("
                                                            + saved.describe() + ")");
        });
    }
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
