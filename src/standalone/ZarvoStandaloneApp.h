#pragma once

#include "lookandfeel/OwnedLookAndFeel.h"
#include "model/FileSaving.h"
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneOptionsMenu.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneWindowLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <memory>

// The standalone application: one window of the framework's standalone wrapper, which opens the audio device
// and the enabled MIDI inputs, runs the processor and shows its editor, and keeps the device setup, the input
// mute, the plug-in state and the window position in the shared settings file.
//
// Quitting: the plug-in state is saved first; windows that are open modally (a question, a file chooser, the
// audio settings) are closed with result 0 and the quit is tried again 100 ms later, until none is left. Then
// the settings are saved (the window's position and the device setup too), so that a settings file that cannot
// be written is shown in a box while the window is there: the quit goes on once the box is closed. Then the
// window goes (it saves its position, deletes the editor and the processor, whose last instance saves
// AppSettings, and saves the device setup), then the application's settings are saved, and the look-and-feel
// goes last, after it has stopped being the default.
//
// A problem with the settings file (it cannot be read at start, or a save fails) is shown once in a box, beside
// the line on the standard error.
class ZarvoStandaloneApp : public juce::JUCEApplication
{
public:
    ZarvoStandaloneApp();
    ~ZarvoStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}

    // The system or the user asks the application to quit (on Linux also the window's close button and the
    // quit signals).
    void systemRequestedQuit() override;

    // A new window of the framework's wrapper, owned by the caller.
    virtual juce::StandaloneFilterWindow* createWindow();

    juce::StandaloneFilterWindow* getWindow() const noexcept { return mainWindow.get(); }
    StandaloneSettings& getSettings() noexcept { return appProperties; }

    // How long a quit waits for the modal windows it closed before it tries again.
    static constexpr int quitRetryMs = 100;

protected:
    // Ends the message loop.
    virtual void quitNow() { quit(); }

    // Shows a problem with the settings file in a box; `seen` is called when the box is closed.
    virtual void showSettingsProblem (const juce::String& title, const juce::String& message, std::function<void()> seen);

private:
    // Saves the settings now; true when that brought a problem the user is now being shown.
    bool saveSettingsBeforeQuitting();

    bool quitWhenSettingsProblemIsSeen = false;

    StandaloneSettings appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    OwnedLookAndFeel<StandaloneWindowLookAndFeel> lookAndFeel;
    std::unique_ptr<QuitSignals> quitSignals;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZarvoStandaloneApp)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvoStandaloneApp)
};
