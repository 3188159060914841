// The plug-in's last instance released and its module unloaded, as a host does when it closes a project: by then
// nothing of the plug-in may still run, whatever the host did before, or the host can crash as it closes. Each
// host runs in a process of its own (a scenario of this program), so the release of the last instance and the
// unloading of the module are seen whole, with everything the plug-in writes captured from its loading to its
// unloading. The plug-in's framework copy logs its assertions there.

#include "support/ChildScenario.h"
#include "support/HostedPlugin.h"
#include "support/ScreenInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

namespace
{
using namespace zarvo::test;

int failed (const juce::String& what)
{
    std::cerr << "scenario failed: " << what << std::endl;
    return 1;
}

// A host's audio thread for `host`: a quiet guitar-range tone, block after block, at about real time.
std::unique_ptr<AudioThreadLoop> playTone (HostedPlugin& host)
{
    const int block = host.blockSize;
    const double rate = host.sampleRate;
    return std::make_unique<AudioThreadLoop> (
        [&host, block, rate, buffer = juce::AudioBuffer<float> (2, block), midi = juce::MidiBuffer(), phase = 0.0]() mutable {
            for (int i = 0; i < block; ++i)
            {
                const auto sample = 0.2f * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 110.0 / rate;
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            midi.clear();
            host.plugin().processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
}

// A host that never shows the editor: it scans the bundle, runs two instances (two tracks) that play while
// their states are saved and restored, and releases them one after the other. Like hosts built on the
// framework, it asks whether the plug-in has an editor, which makes a view and drops it unopened.
int playAndSave()
{
    auto first = std::make_unique<HostedPlugin> (48000.0, 256);
    auto second = std::make_unique<HostedPlugin> (44100.0, 512);
    if (! first->isLoaded() || ! second->isLoaded())
        return failed ("the bundle did not load: " + first->error + second->error);
    if (! first->plugin().hasEditor())
        return failed ("the plug-in says it has no editor");

    {
        const auto firstAudio = playTone (*first);
        const auto secondAudio = playTone (*second);
        if (! firstAudio->waitForBlocks (40) || ! secondAudio->waitForBlocks (40))
            return failed ("the audio threads stalled");

        const auto saved = first->getState();
        second->setState (saved);
        first->setState (saved);
        if (first->pluginDocument() == nullptr || second->pluginDocument() == nullptr)
            return failed ("no state after a restore");
        if (! firstAudio->waitForBlocks (20) || ! secondAudio->waitForBlocks (20))
            return failed ("the audio threads stalled after the restore");
    }

    first.reset();
    {
        const auto audio = playTone (*second);
        if (! audio->waitForBlocks (20))
            return failed ("the last instance stalled");
    }
    second.reset();
    return 0;
}

// Where the editor's bottom buttons and other places lie in its 1600 x 900 design.
namespace design
{
const juce::Point<int> cabButton { 800, 865 }, pedalboardButton { 564, 865 }, tunerButton { 328, 865 },
    midiButton { 1036, 865 };
// The top bar's SAVE and DELETE.
const juce::Point<int> saveButton { 1418, 89 }, deleteButton { 1476, 89 };
// On a panel's veil, outside the panel: a click there closes the panel.
const juce::Point<int> veil { 100, 450 };
// Where the pointer rests between clicks: under the top bar, on no control in any view.
const juce::Point<int> rest { 800, 125 };
} // namespace design

// How many pixels of two pictures of one size differ by more than a rounding (a part of a picture repainted
// alone at a scale below 1 can come out a level or two away from the whole picture painted at once).
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return std::numeric_limits<int>::max();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 16 || std::abs (p.getGreen() - q.getGreen()) > 16
                || std::abs (p.getBlue() - q.getBlue()) > 16)
                ++count;
        }
    return count;
}

// Drives a hosted editor as a user does, through the X server: clicks at places of its design and watches
// what its view shows on the screen.
class ViewDriver
{
public:
    explicit ViewDriver (HostEditorWindow& w) : window (w) {}

    void clickAt (juce::Point<int> designPoint)
    {
        screen::moveTo (onScreen (designPoint));
        pumpMessages (100);
        screen::click();
        pumpMessages (50);
        screen::moveTo (onScreen (design::rest));
    }

    juce::Image picture() const { return screen::capture (window.viewScreenBounds()); }

    // The picture once it has stopped changing (or after three seconds, for a view that keeps moving).
    juce::Image settledPicture()
    {
        auto last = screen::fingerprint (window.viewScreenBounds());
        for (int i = 0; i < 20; ++i)
        {
            pumpMessages (150);
            const auto now = screen::fingerprint (window.viewScreenBounds());
            if (now == last)
                break;
            last = now;
        }
        return picture();
    }

    // Waits until the view shows something else than `before` (a hundredth of its pixels changed), or the
    // same as `before` (all but a ten-thousandth of its pixels alike).
    bool waitForChangeFrom (const juce::Image& before) { return waitFor ([&] (auto& p) { return differingPixels (p, before) >= area (p) / 100; }); }
    bool waitForReturnTo (const juce::Image& before) { return waitFor ([&] (auto& p) { return differingPixels (p, before) <= area (p) / 10000; }); }

private:
    static int area (const juce::Image& p) { return p.getWidth() * p.getHeight(); }

    bool waitFor (const std::function<bool (const juce::Image&)>& wanted, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (wanted (picture()))
                return true;
            pumpMessages (20);
        }
        return false;
    }

    juce::Point<int> onScreen (juce::Point<int> designPoint) const
    {
        const auto view = window.viewScreenBounds();
        const auto scale = (double) view.getWidth() / 1600.0;
        return view.getPosition() + (designPoint.toDouble() * scale).roundToInt();
    }

    HostEditorWindow& window;
};

// With ZARVO_TEST_SHOTS naming a folder, the pictures of the views are kept there to be looked at.
void keepPicture (const juce::Image& picture, const juce::String& name)
{
    if (const auto* folder = std::getenv ("ZARVO_TEST_SHOTS"))
    {
        auto file = juce::File (folder).getChildFile (juce::String (picture.getWidth()) + "x" + juce::String (picture.getHeight())
                                                      + "-" + name.replaceCharacter (' ', '-') + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}

// Shows the cabinet view, the pedal board, the tuner and the MIDI panel one after the other, each checked on
// the screen: it changes the picture, and closing it brings the amplifier view back.
juce::String showEveryView (HostEditorWindow& window)
{
    ViewDriver driver (window);
    driver.clickAt (design::rest);
    const auto amplifierView = driver.settledPicture();
    if (! amplifierView.isValid())
        return "the screen could not be read";
    keepPicture (amplifierView, "amplifier view");

    struct Toggle
    {
        const char* name;
        juce::Point<int> open, close;
    };
    for (const auto& toggle : { Toggle { "cabinet view", design::cabButton, design::cabButton },
                                Toggle { "pedal board", design::pedalboardButton, design::pedalboardButton },
                                Toggle { "tuner", design::tunerButton, design::veil },
                                Toggle { "MIDI panel", design::midiButton, design::veil } })
    {
        driver.clickAt (toggle.open);
        if (! driver.waitForChangeFrom (amplifierView))
            return juce::String ("the ") + toggle.name + " did not show";
        keepPicture (driver.settledPicture(), toggle.name);
        driver.clickAt (toggle.close);
        if (! driver.waitForReturnTo (amplifierView))
        {
            keepPicture (driver.picture(), juce::String (toggle.name) + " not closed");
            return juce::String ("closing the ") + toggle.name + " did not bring the amplifier view back";
        }
    }
    return {};
}

// A host that opens the editor at three sizes while it plays, shows every view in each, and at last closes the
// editor in the middle of a view's slide, right after its pictures were drawn; then it releases the instance.
int showEveryViewAtSeveralSizes()
{
    auto host = std::make_unique<HostedPlugin> (48000.0, 256);
    if (! host->isLoaded())
        return failed ("the bundle did not load: " + host->error);

    {
        const auto audio = playTone (*host);
        for (const auto size : { juce::Rectangle<int> (800, 450), juce::Rectangle<int> (1200, 675), juce::Rectangle<int> (1600, 900) })
        {
            HostEditorWindow window (host->plugin());
            if (! window.isOpen() || ! pumpUntil ([&] { return window.isViewAttached(); }))
                return failed ("the editor did not open");
            window.resize (size.getWidth(), size.getHeight());
            if (! pumpUntil ([&] { return window.viewBounds() == size; }))
                return failed ("the view did not take the size " + size.toString());
            if (const auto failure = showEveryView (window); failure.isNotEmpty())
                return failed (failure + " at " + size.toString());
        }

        HostEditorWindow window (host->plugin());
        if (! window.isOpen() || ! pumpUntil ([&] { return window.isViewAttached(); }))
            return failed ("the editor did not open again");
        ViewDriver driver (window);
        driver.settledPicture();
        driver.clickAt (design::cabButton);
        if (! audio->waitForBlocks (2))
            return failed ("the audio thread stalled");
    }
    host.reset();
    return 0;
}

// The names of the user presets in the preset files the plug-in keeps in this home folder.
juce::StringArray userPresetNames()
{
    juce::StringArray names;
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*PresetSettings"))
    {
        juce::PropertiesFile settings (file, {});
        if (const auto presets = juce::parseXML (settings.getValue ("Presets")))
            for (auto* preset : presets->getChildIterator())
                names.add (preset->getStringAttribute ("name"));
    }
    return names;
}

constexpr const char* deleteQuestionTitle = "Are you sure?";

// The whole screen, kept as keepPicture keeps a view.
void keepScreen (const juce::String& name)
{
    if (std::getenv ("ZARVO_TEST_SHOTS") != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            keepPicture (screen::capture (display->totalArea), name);
}

// A host that closes the editor while the DELETE question is open and then releases the instance: the question
// goes with the editor, as a box closed without an answer, and the preset it asked about stays.
int closeWithTheDeleteQuestionOpen()
{
    auto host = std::make_unique<HostedPlugin> (48000.0, 256);
    if (! host->isLoaded())
        return failed ("the bundle did not load: " + host->error);
    if (! userPresetNames().isEmpty())
        return failed ("the home folder already holds user presets");

    {
        const auto audio = playTone (*host);
        HostEditorWindow window (host->plugin());
        if (! window.isOpen() || ! pumpUntil ([&] { return window.isViewAttached(); }))
            return failed ("the editor did not open");
        ViewDriver driver (window);
        driver.settledPicture();

        // SAVE shows the name editor; SAVE again stores the sound as "Untitled", now the current preset.
        driver.clickAt (design::saveButton);
        driver.clickAt (design::saveButton);
        if (! pumpUntil ([] { return userPresetNames() == juce::StringArray ("Untitled"); }))
            return failed ("SAVE stored no preset: " + userPresetNames().joinIntoString (", "));

        driver.clickAt (design::deleteButton);
        if (! pumpUntil ([] { return screen::isWindowShowing (deleteQuestionTitle); }))
            return failed ("DELETE asked no question");
        keepScreen ("question open");
        if (! audio->waitForBlocks (2))
            return failed ("the audio thread stalled");
    }

    if (! pumpUntil ([] { return ! screen::isWindowShowing (deleteQuestionTitle); }, 2000))
        return failed ("the question stayed on the screen after the editor closed");
    keepScreen ("question closed with the editor");
    pumpMessages (200); // whatever the closed box still sends arrives before the instance goes
    host.reset();

    if (userPresetNames() != juce::StringArray ("Untitled"))
        return failed ("the preset the question named is gone: " + userPresetNames().joinIntoString (", "));
    return 0;
}

const ScenarioRegistration playing ("play-and-save", playAndSave);
const ScenarioRegistration viewing ("every-view", showEveryViewAtSeveralSizes, ScenarioDisplay::ownVirtualDisplay);
const ScenarioRegistration questioning ("delete-question-open", closeWithTheDeleteQuestionOpen, ScenarioDisplay::ownVirtualDisplay);

// The lines the plug-in's framework copy wrote about a failed assertion (the host's carry a prefix).
juce::String pluginAssertions (const juce::String& output)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("JUCE Assertion failure"))
            lines.add (line);
    return lines.joinIntoString ("\n");
}

void expectCleanFromLoadingToUnloading (const char* scenario, int timeoutSeconds)
{
    const auto run = runScenario (scenario, timeoutSeconds);
    ASSERT_TRUE (run.ended) << "ended by force after " << timeoutSeconds << " s or by a signal:\n" << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (scenarioEndLine (scenario))) << run.output;
    EXPECT_EQ (pluginAssertions (run.output), "") << run.output;
    if (std::getenv ("ZARVO_TEST_VERBOSE") != nullptr)
        std::cerr << run.output;
}
} // namespace

TEST (HostTeardownTest, CrossThreadAHostThatOnlyPlaysAndSavesSeesNoAssertionFromLoadingToUnloading)
{
    expectCleanFromLoadingToUnloading ("play-and-save", 120);
}

TEST (HostTeardownTest, CrossThreadAHostThatShowsEveryViewAtSeveralSizesSeesNoAssertionFromLoadingToUnloading)
{
    if (! canStartVirtualDisplay())
        GTEST_SKIP() << "needs the virtual X server (tools/build.sh installs it)";
    expectCleanFromLoadingToUnloading ("every-view", 300);
}

TEST (HostTeardownTest, CrossThreadAHostThatClosesTheEditorWithTheDeleteQuestionOpenSeesNoAssertionAndKeepsThePreset)
{
    if (! canStartVirtualDisplay())
        GTEST_SKIP() << "needs the virtual X server (tools/build.sh installs it)";
    expectCleanFromLoadingToUnloading ("delete-question-open", 120);
}
