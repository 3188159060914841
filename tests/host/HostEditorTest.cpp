// The editor as a host drives it: opened in a host window and closed again while the host's audio thread
// keeps processing, resized by the host, and with the state saved and restored while it is open.

#include "support/DesignOnGround.h"
#include "support/HostedPlugin.h"
#include "support/ImageProbes.h"
#include "support/ScreenInput.h"
#include "support/TestEnvironment.h"

#include "engine/state/PluginStateDocument.h"
#include "ui/ZarvoAudioProcessorEditor.h"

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

    // Runs the message loop until `condition` holds, letting the pointer pass over the plug-in's view now and
    // then (see nudgeView); false after `timeoutMs`.
    template <class Condition>
    static bool waitForView (HostEditorWindow& window, Condition&& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (int round = 1; ! condition(); ++round)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pumpMessages (50);
            if (round % 5 == 0)
                window.nudgeView();
        }
        return true;
    }

    // The plug-in's view as the X server shows it once it has stopped changing: the same for 300 ms.
    static juce::Image steadyViewPixels (HostEditorWindow& window)
    {
        juce::Image last;
        int same = 0;
        waitForView (window, [&] {
            auto now = window.viewPixels();
            same = now.isValid() && last.isValid() && maxPixelDifference (now, last) == 0 ? same + 1 : 0;
            last = now;
            return same >= 6;
        });
        return last;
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

// A host may give the plug-in's view a size without asking it (a host asked for a 1500x700 window gave it 1500x675):
// the whole design shows, scaled to fit and centred on the interface's ground, the same picture as at the 16:9
// size of that scale; the bottom buttons take the X server's clicks where they are drawn; the size is saved as it
// is. Afterwards, with the editor closed, a state restored without a size is saved as it came.
TEST_F (HostEditorTest, AViewSizedByTheHostShowsTheWholeDesignCentredAndTakesClicksWhereDrawn)
{
    auto opened = std::make_unique<HostEditorWindow> (host->plugin());
    auto& window = *opened;
    ASSERT_TRUE (window.isOpen());
    ASSERT_TRUE (pumpUntil ([&] { return window.isViewAttached(); }));
    // The pointer away from the view, so that no hover face shows in its pictures.
    if (! screen::moveTo ({}))
        GTEST_SKIP() << "needs the X server's test extension";

    const juce::Colour ground (ZarvoAudioProcessorEditor::groundColour);
    const struct
    {
        juce::Point<int> imposed, sameScale;
    } cases[] = {
        { { 1500, 675 }, { 1200, 675 } },
        { { 1200, 800 }, { 1200, 675 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.imposed.toString());
        // (From another size: the host's frame may still have this one while the view has the imposed one.)
        window.resize (1600, 900);
        window.resize (c.sameScale.x, c.sameScale.y);
        ASSERT_TRUE (waitForView (window, [&] { return savedEditorSize() == c.sameScale; }));
        const auto reference = steadyViewPixels (window);
        ASSERT_EQ (reference.getBounds(), juce::Rectangle<int> (c.sameScale.x, c.sameScale.y));

        window.impose (c.imposed.x, c.imposed.y);
        EXPECT_TRUE (waitForView (window, [&] { return savedEditorSize() == c.imposed; })) << savedEditorSize().toString();
        // (The plug-in may take a moment to paint its new size.)
        EXPECT_TRUE (waitForView (window, [&] {
            const auto now = window.viewPixels();
            return now.getBounds() == juce::Rectangle<int> (c.imposed.x, c.imposed.y) && areaOffGround (now, ground).getWidth() == c.sameScale.x;
        }));
        const auto picture = steadyViewPixels (window);
        ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (c.imposed.x, c.imposed.y));

        const auto design = areaOffGround (picture, ground);
        EXPECT_EQ (design.getWidth(), c.sameScale.x);
        EXPECT_EQ (design.getHeight(), c.sameScale.y);
        EXPECT_LE (std::abs (design.getX() - (c.imposed.x - design.getRight())), 1) << design.toString();
        EXPECT_LE (std::abs (design.getY() - (c.imposed.y - design.getBottom())), 1) << design.toString();
        EXPECT_LE (differenceBesideCorner (cropped (picture, design), reference), 1);

        // Each bottom button, clicked where it is drawn, changes the view; a second click (on the button, or on
        // the veil around a panel) brings the picture back.
        const double scale = design.getWidth() / 1600.0;
        const auto drawn = [&] (int x, int y) {
            return juce::Point<int> (design.getX() + juce::roundToInt (x * scale), design.getY() + juce::roundToInt (y * scale));
        };
        const struct
        {
            const char* name;
            juce::Point<int> button, second;
        } buttons[] = {
            { "TUNER", drawn (328, 865), drawn (40, 450) },
            { "PEDALBOARD", drawn (564, 865), drawn (564, 865) },
            { "CAB", drawn (800, 865), drawn (800, 865) },
            { "MIDI", drawn (1036, 865), drawn (40, 450) },
        };
        for (const auto& b : buttons)
        {
            SCOPED_TRACE (b.name);
            ASSERT_TRUE (window.clickView (b.button));
            EXPECT_TRUE (waitForView (window, [&] { return maxPixelDifference (window.viewPixels(), picture) > 16; }));
            ASSERT_TRUE (window.clickView (b.second));
            EXPECT_TRUE (waitForView (window, [&] { return maxPixelDifference (window.viewPixels(), picture) <= 1; }))
                << maxPixelDifference (window.viewPixels(), picture);
        }
    }

    // With the editor closed again, a state restored without a size is saved as it came.
    opened.reset();
    auto document = host->pluginDocument();
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("lastSize")->getIntAttribute ("width"), 1200);
    document->deleteAllChildElementsWithTagName ("lastSize");
    const auto state = host->stateWithDocument (*document);
    host->setState (state);
    EXPECT_EQ (host->getState(), state);
}
