#include "support/ProcessorFixture.h"
#include "support/TestEnvironment.h"
#include "ui/ClipLed.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace zarvo::test;

// The LED on the processor's own meter source, fed by real blocks at 48 kHz with the input knob at its
// centre (0 dB for every model), so the metered peak is the input's peak.
class ClipLedTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (48000.0, blockSize);
        led.setMeterSource (&processor->levelMeterSource);
    }

    void TearDown() override
    {
        led.setMeterSource (nullptr);
        ProcessorFixture::TearDown();
    }

    // One block whose only non-zero sample is `peak`, on both input channels.
    void processPeak (float peak)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        buffer.setSample (0, blockSize / 3, peak);
        buffer.setSample (1, blockSize / 3, peak);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    FFAU::LevelMeterSource& meter() { return processor->levelMeterSource; }

    static constexpr int blockSize = 256;
    ClipLed led;
};

TEST_F (ClipLedTest, FlashesOnlyAboveMinusSixDecibelsAndResetsThePeakAfterEachLook)
{
    const struct
    {
        const char* name;
        float peak;
        bool flashes;
    } cases[] = {
        { "0.5 (-6.02 dB)", 0.5f, false },
        { "exactly -6 dB", juce::Decibels::decibelsToGain (-6.0f), false },
        { "0.502 (-5.99 dB)", 0.502f, true },
        { "negative 0.502", -0.502f, true },
        { "full scale", 1.0f, true },
        { "silence", 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int flashesBefore = led.getFlashCount();
        processPeak (c.peak);
        ASSERT_EQ (meter().getMaxLevel (0), std::abs (c.peak)) << "the meter sees the input's own peak";
        ASSERT_TRUE (meter().checkNewDataFlag());

        led.timerCallback();
        EXPECT_EQ (led.getFlashCount() - flashesBefore, c.flashes ? 1 : 0);
        EXPECT_EQ (meter().getMaxLevel (0), 0.0f);
        EXPECT_FALSE (meter().checkNewDataFlag());
        // What the user sees is the fading image; the LED itself stays hidden.
        EXPECT_FALSE (led.isVisible());

        // Nothing new: the next look changes nothing.
        led.timerCallback();
        EXPECT_EQ (led.getFlashCount() - flashesBefore, c.flashes ? 1 : 0);
    }
}

TEST_F (ClipLedTest, WithoutNewMeterDataTheLedDoesNothingAndKeepsThePeak)
{
    processPeak (0.9f);
    meter().resetNewDataFlag(); // as if the last look had already seen the block

    led.timerCallback();
    EXPECT_EQ (led.getFlashCount(), 0);
    EXPECT_EQ (meter().getMaxLevel (0), 0.9f);

    // The next block brings new data: the peak kept meanwhile counts.
    processPeak (0.1f);
    led.timerCallback();
    EXPECT_EQ (led.getFlashCount(), 1);
    EXPECT_EQ (meter().getMaxLevel (0), 0.0f);
}

TEST_F (ClipLedTest, ItsTimerLooksEveryTenthOfASecondOnItsOwn)
{
    processPeak (0.9f);
    for (int waited = 0; waited < 5000 && led.getFlashCount() == 0; waited += 20)
        pumpMessages (20);
    EXPECT_EQ (led.getFlashCount(), 1);
    EXPECT_FALSE (meter().checkNewDataFlag());
}

TEST (ClipLedSource, DoesNothingWithoutASourceOrOnceTheSourceIsGoneOrWithoutChannels)
{
    ClipLed led;
    led.timerCallback(); // never given a source
    EXPECT_EQ (led.getFlashCount(), 0);

    juce::AudioBuffer<float> loud (1, 64);
    loud.clear();
    loud.setSample (0, 0, 1.0f);

    {
        auto source = std::make_unique<FFAU::LevelMeterSource>();
        led.setMeterSource (source.get());
        source->measureBlock (loud);
        source.reset(); // the processor went first
        led.timerCallback();
        EXPECT_EQ (led.getFlashCount(), 0);
    }

    // A source whose last block had no channel: channel 0 is not read, nor reset.
    FFAU::LevelMeterSource source;
    led.setMeterSource (&source);
    source.measureBlock (loud);
    source.measureBlock (juce::AudioBuffer<float> (0, 64));
    ASSERT_EQ (source.getNumChannels(), 0);
    led.timerCallback();
    EXPECT_EQ (led.getFlashCount(), 0);
    EXPECT_EQ (source.getMaxLevel (0), 1.0f);
    EXPECT_TRUE (source.checkNewDataFlag());

    // With a channel again the peak kept meanwhile flashes.
    source.measureBlock (juce::AudioBuffer<float> (1, 64));
    led.timerCallback();
    EXPECT_EQ (led.getFlashCount(), 1);

    // Channels the source does not have read as silence and cannot be reset out of range.
    EXPECT_EQ (source.getMaxLevel (2), 0.0f);
    EXPECT_EQ (source.takeMaxLevel (-1), 0.0f);
    source.clearMaxLevel (7);
}

// On screen, a clip shows as a snapshot of the lit LED that fades out over two seconds in the LED's place while
// the LED itself stays hidden; a clip during the fade starts it again at full strength.
TEST (ClipLedOnScreen, AClipFadesOutOverTwoSecondsAndAClipDuringTheFadeRestartsIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/build.sh test provides a virtual one)";

    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    ClipLed led;
    window.addChildComponent (led);
    led.setBounds (10, 10, 32, 32);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages (50);

    FFAU::LevelMeterSource source;
    led.setMeterSource (&source);
    juce::AudioBuffer<float> loud (1, 16);
    loud.clear();
    loud.setSample (0, 3, 1.0f);

    // The fading image is the window's other child.
    const auto fade = [&]() -> juce::Component* {
        for (auto* child : window.getChildren())
            if (child != &led)
                return child;
        return nullptr;
    };

    source.measureBlock (loud);
    led.timerCallback();
    ASSERT_NE (fade(), nullptr);
    EXPECT_TRUE (fade()->isVisible());
    EXPECT_EQ (fade()->getBounds(), led.getBounds());
    EXPECT_FALSE (led.isVisible());

    pumpMessages (1000);
    ASSERT_NE (fade(), nullptr);
    EXPECT_NEAR (fade()->getAlpha(), 0.5f, 0.3f);

    source.measureBlock (loud);
    led.timerCallback();
    ASSERT_NE (fade(), nullptr);
    EXPECT_GT (fade()->getAlpha(), 0.9f);
    EXPECT_EQ (window.getNumChildComponents(), 2) << "one fade at a time";

    for (int waited = 0; waited < 5000 && fade() != nullptr; waited += 50)
        pumpMessages (50);
    EXPECT_EQ (fade(), nullptr);
    EXPECT_FALSE (led.isVisible());
    window.removeFromDesktop();
}

// The audio thread measures block after block while the LED looks and resets from the message thread. Each
// loud block is followed by quiet ones, at least three and then until the LED has flashed for it: a loud
// block whose peak a reset swallowed would never flash, and the audio thread would wait for it in vain. The
// audio side is the processor's meter alone, so blocks come fast and the two threads meet often.
TEST_F (ClipLedTest, CrossThreadEveryClipFlashesWhileTheAudioThreadMeasures)
{
    constexpr int clips = 3000;
    std::atomic<int> flashesSeen { 0 };
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> loud (1, 32), quiet (1, 32);
        loud.clear();
        loud.setSample (0, 7, 0.95f);
        quiet.clear();
        quiet.setSample (0, 11, 0.2f);
        for (int clip = 0; clip < clips && ! stop; ++clip)
        {
            meter().measureBlock (loud);
            for (int n = 0; (n < 3 || flashesSeen.load() <= clip) && ! stop; ++n)
                meter().measureBlock (quiet);
        }
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (flashesSeen.load() < clips && juce::Time::getMillisecondCounter() < deadline)
    {
        led.timerCallback();
        flashesSeen = led.getFlashCount();
    }
    stop = true;
    audio.join();

    EXPECT_EQ (led.getFlashCount(), clips);
}

// The same with the whole processor on the audio thread: real blocks, the LED looking all the while.
TEST_F (ClipLedTest, CrossThreadTheLedFollowsAProcessorRunningOnTheAudioThread)
{
    constexpr int clips = 20;
    std::atomic<int> flashesSeen { 0 };
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int clip = 0; clip < clips && ! stop; ++clip)
        {
            buffer.clear();
            buffer.setSample (0, 7, 0.95f);
            processor->processBlock (buffer, midi);
            for (int n = 0; (n < 3 || flashesSeen.load() <= clip) && ! stop; ++n)
            {
                buffer.clear();
                buffer.setSample (0, 11, 0.2f);
                processor->processBlock (buffer, midi);
            }
        }
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (flashesSeen.load() < clips && juce::Time::getMillisecondCounter() < deadline)
    {
        led.timerCallback();
        flashesSeen = led.getFlashCount();
        std::this_thread::yield();
    }
    stop = true;
    audio.join();

    EXPECT_EQ (led.getFlashCount(), clips);
}
} // namespace
