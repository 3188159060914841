// The editor as a host drives it: opened in a host window and closed again while the host's audio thread
// keeps processing, resized by the host, and with the state saved and restored while it is open.

#include "support/HostedPlugin.h"
#include "support/TestEnvironment.h"

#include "engine/state/PluginStateDocument.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace zarvo::test;

class HostEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display (the test run starts a virtual one when there is none)";
        host = std::make_unique<HostedPlugin> (48000.0, blockSize);
        ASSERT_TRUE (host->isLoaded()) << host->error;
    }

    // The host's audio thread: a guitar-range tone, one block after another, at about the pace of real time
    // so that the message thread gets its share of the machine.
    std::unique_ptr<AudioThreadLoop> startAudio()
    {
        return std::make_unique<AudioThreadLoop> ([this, phase = 0.0]() mutable {
            buffer.setSize (2, blockSize, false, false, true);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.2f * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 110.0 / 48000.0;
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            midi.clear();
            host->plugin().processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        });
    }

    // The editor size in the plug-in's state, as a host would save it now.
    juce::Point<int> savedEditorSize() const
    {
        const auto document = host->pluginDocument();
        const auto* size = document != nullptr ? document->getChildByName (PluginStateDocument::lastSizeType) : nullptr;
        return size != nullptr ? juce::Point<int> (size->getIntAttribute ("width"), size->getIntAttribute ("height"))
                               : juce::Point<int>();
    }

    static constexpr int blockSize = 256;
    std::unique_ptr<HostedPlugin> host;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (HostEditorTest, CrossThreadOpenedAndClosedFiftyTimesWhileAudioRuns)
{
    DeadlockWatchdog watchdog ("opening and closing the editor while audio runs", 180);
    auto audio = startAudio();
    // The host builds the view on its own thread while it holds the framework's message lock; nothing the
    // editor does then may trip an assertion of the plug-in's framework copy.
    StandardErrorCapture log;

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        HostEditorWindow window (host->plugin());
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (pumpUntil ([&] { return window.isViewAttached(); }));
        EXPECT_NE (host->plugin().getActiveEditor(), nullptr);
        // The audio thread goes on while the editor is up.
        ASSERT_TRUE (audio->waitForBlocks (3)) << "the audio thread stalled";
    }

    EXPECT_EQ (host->plugin().getActiveEditor(), nullptr);
    EXPECT_EQ (StandardErrorCapture::assertionLines (log.stop()).joinIntoString ("\n").toStdString(), "");
    ASSERT_TRUE (audio->waitForBlocks (3)) << "the audio thread stalled after the editor closed";
    audio->stop();
    EXPECT_GT (audio->blocks(), 150);
}

TEST_F (HostEditorTest, CrossThreadResizedByTheHostAndStateRoundTripWithTheEditorOpen)
{
    DeadlockWatchdog watchdog ("resizing the editor and restoring the state while audio runs", 120);
    auto audio = startAudio();

    HostEditorWindow window (host->plugin());
    ASSERT_TRUE (window.isOpen());
    ASSERT_TRUE (pumpUntil ([&] { return window.isViewAttached(); }));

    // The three sizes at the editor's own aspect ratio, smallest to largest: the plug-in's view takes each.
    for (const auto size : { juce::Rectangle<int> (800, 450), juce::Rectangle<int> (1200, 675), juce::Rectangle<int> (1600, 900) })
    {
        SCOPED_TRACE (size.toString());
        window.resize (size.getWidth(), size.getHeight());
        EXPECT_TRUE (pumpUntil ([&] { return window.viewBounds() == size; }, 2000)) << window.viewBounds().toString();
        EXPECT_EQ (window.frameBounds(), size);
        // The plug-in's own editor took the size: the state remembers it.
        EXPECT_EQ (savedEditorSize(), size.getBottomRight());
        ASSERT_TRUE (audio->waitForBlocks (2)) << "the audio thread stalled";
    }

    // Saved and restored while the editor is open and the audio runs: the state comes back unchanged and
    // the editor stays attached.
    const auto saved = host->getState();
    host->setState (saved);
    pumpMessages (100);
    EXPECT_EQ (host->getState(), saved);
    EXPECT_TRUE (window.isViewAttached());
    ASSERT_TRUE (audio->waitForBlocks (3)) << "the audio thread stalled after the restore";
}
