#include "engine/effects/EffectsTestSupport.h"
#include "engine/ZarvoAudioProcessor.h"
#include "engine/effects/PostAmpMonoEffectsEngine.h"
#include "model/ZarvoConstants.h"
#include "support/LofiResponseFixture.h"

#include <complex>
#include <thread>

using namespace zarvo::test;

namespace
{
class DelayTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setParameter (ZarvoIds::fx, 1.0f);
        setParameter (ZarvoIds::dlyOn, 1.0f);
        setParameter (ZarvoIds::chorusOn, 0.0f);
        setParameter (ZarvoIds::dlyMix, 1.0f);
        setParameter (ZarvoIds::dlyFeedback, 0.0f);
    }

    // A freshly prepared engine whose delay line has its response loaded and no tails.
    std::unique_ptr<PostAmpMonoEffectsEngine> makeEngine (int blockSize, bool builtInResponse = false,
                                                          juce::AudioProcessorValueTreeState* tree = nullptr,
                                                          bool startLine = true)
    {
        auto engine = std::make_unique<PostAmpMonoEffectsEngine> (tree != nullptr ? tree : &processor->parameterTree);
        if (! builtInResponse)
            engine->delay.response = lofiResponseFixture();
        engine->prepare ({ 48000.0, (juce::uint32) blockSize, 1 });
        auto* line = engine->delay.delayLine.get();
        EXPECT_NE (line, nullptr);
        if (line == nullptr)
            return engine;

        juce::AudioBuffer<float> silence (1, blockSize);
        for (int attempt = 0; attempt < 500 && ! line->hasResponse(); ++attempt)
        {
            silence.clear();
            line->process (silence);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        EXPECT_TRUE (line->hasResponse());
        EXPECT_EQ (line->inputConvolution.getCurrentIRSize(), lofiResponseFramesAt48k);
        EXPECT_EQ (line->feedbackConvolution.getCurrentIRSize(), lofiResponseFramesAt48k);
        // Both the fixture and the built-in response are 10 ms long.
        line->clearTails();
        if (startLine)
        {
            // The line has started: the swell of its input (a line starting from silence lets it in over 5 ms)
            // is over, and it holds silence.
            for (int done = 0; done < 480; done += blockSize)
            {
                silence.clear();
                line->process (silence);
            }
        }
        return engine;
    }
};
} // namespace

TEST_F (DelayTest, LineSizesFollowPreparation)
{
    auto engine = makeEngine (513);
    const auto& line = *engine->delay.delayLine;
    EXPECT_EQ (line.sampleRate, 48000.0);
    EXPECT_EQ (line.numChannels, 1);
    EXPECT_EQ (line.delayBuffer.getNumSamples(), 48000 + 513);
    EXPECT_EQ (line.readBuffer.getNumSamples(), 513);
    EXPECT_EQ (line.workBuffer.getNumSamples(), 513);
}

// A click comes back exactly t seconds later (nothing before, the filtered click right after), also
// when the click is written across the end of the circular buffer and read back across it.
TEST_F (DelayTest, EchoArrivesAtTheDelayTime)
{
    const int block = 513;
    const int length = 48000 + block;
    const struct { float time; int delaySamples; } cases[] = { { 0.1f, 4800 }, { 0.5f, 24000 }, { 1.0f, 48000 } };

    for (const auto& c : cases)
    {
        setParameter (ZarvoIds::dlyTime, c.time);
        auto engine = makeEngine (block);
        auto& line = *engine->delay.delayLine;

        // Run silence until the write position is in a block that crosses the end of the buffer, and
        // place clicks before and after the wrap point inside it.
        juce::AudioBuffer<float> buffer (1, block);
        int guard = 0;
        while (line.writePosition + block <= length && ++guard < 1000)
        {
            buffer.clear();
            engine->process (buffer);
        }
        ASSERT_LT (guard, 1000);

        const int beforeWrap = length - line.writePosition; // samples of this block before the wrap
        ASSERT_GT (beforeWrap, 2);
        ASSERT_LT (beforeWrap, block - 2);
        const int startPosition = line.writePosition;
        const auto state = std::make_pair (line.lastReadPosition, line.lastFeedback);

        for (int offset : { -2, 2 }) // written just before and just after the end of the buffer
        {
            // Back to the same position with empty tails, so both clicks meet the same wrap.
            line.writePosition = startPosition;
            line.lastReadPosition = state.first;
            line.lastFeedback = state.second;
            line.isClean = false;
            line.clearTails();

            std::vector<float> in ((size_t) (c.delaySamples + 4 * block), 0.0f);
            const size_t click = (size_t) (beforeWrap + offset);
            in[click] = 1.0f;
            const auto out = runMono (*engine, in, block);

            // The dry click passes at full level; then silence until the echo.
            EXPECT_EQ (out[click], 1.0f);
            for (size_t i = click + 1; i < click + (size_t) c.delaySamples; ++i)
                ASSERT_LT (std::abs (out[i]), 1.0e-6f) << "time " << c.time << " offset " << offset << " sample " << i;
            EXPECT_GT (std::abs (out[click + (size_t) c.delaySamples]), 1.0e-3f) << "time " << c.time << " offset " << offset;
            EXPECT_GT (peak (out, click + (size_t) c.delaySamples, 48), 0.02f) << "time " << c.time << " offset " << offset;
        }
    }
}

TEST_F (DelayTest, TimeZeroReturnsTheFilteredInputAtOnce)
{
    setParameter (ZarvoIds::dlyTime, 0.0f);
    setParameter (ZarvoIds::dlyMix, 0.5f);
    auto engine = makeEngine (480);
    auto& line = *engine->delay.delayLine;

    const auto in = sineSignal (4800, 300.0, 0.5);
    const int written = line.writePosition;
    juce::AudioBuffer<float> buffer (1, 480);
    buffer.copyFrom (0, 0, in.data(), 480);
    engine->process (buffer);
    // What was written this block is the filtered input (+4 dB); the output adds half of it.
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), in[(size_t) i] + 0.5f * line.delayBuffer.getSample (0, written + i), 1.0e-6f);
}

// At feedback 0.5 each repeat is the one before times 0.5 × the loop's gain at the tone's frequency.
TEST_F (DelayTest, RepeatsDecayGeometricallyAtHalfFeedback)
{
    setParameter (ZarvoIds::dlyTime, 0.1f);
    setParameter (ZarvoIds::dlyFeedback, 0.5f);
    auto engine = makeEngine (512);

    auto in = sineSignal (48000, 300.0, 0.5);
    std::fill (in.begin() + 2400, in.end(), 0.0f); // a 50 ms tone burst
    const auto out = runMono (*engine, in, 512);

    std::vector<double> echoes;
    for (int k = 1; k <= 5; ++k)
        echoes.push_back (rms (out, (size_t) (k * 4800 + 960), 960)); // the middle of each repeat

    const double firstPassGain = echoes[0] / rms (in, 960, 960); // one pass through the line
    EXPECT_GT (firstPassGain, 0.3);
    EXPECT_LT (firstPassGain, 1.0);
    for (size_t k = 1; k < echoes.size(); ++k)
        EXPECT_NEAR (echoes[k] / echoes[k - 1], 0.5 * firstPassGain, 0.01) << "repeat " << k + 1;
}

// Nothing limits the loop: what keeps full feedback bounded is the response's gain, which with the
// +4 dB of a pass must stay below 1 at every frequency.
TEST_F (DelayTest, FullFeedbackStaysBoundedForSixtySeconds)
{
    for (bool builtIn : { true, false })
    {
        SCOPED_TRACE (builtIn ? "built-in response" : "fixture response");
        setParameter (ZarvoIds::dlyTime, 0.1f);
        setParameter (ZarvoIds::dlyFeedback, 1.0f);
        auto engine = makeEngine (513, builtIn);

        // Loud noise all the time, so the loop is fed on every pass.
        const auto in = noiseSignal (48000 * 60, 0.5f, 1234);
        const auto out = runMono (*engine, in, 513);
        ASSERT_TRUE (allFinite (out));
        EXPECT_LT (peak (out), 8.0f);
        const double early = rms (out, 48000 * 10, 48000);
        const double late = rms (out, 48000 * 59, 48000);
        EXPECT_LT (late, early * 1.2);
        std::cout << "[ figure ] full feedback, " << (builtIn ? "built-in" : "fixture") << " response: peak "
                  << peak (out) << ", rms at 10 s " << early << ", at 59 s " << late << "\n";

        // And once the input stops the repeats die away.
        const auto tail = runMono (*engine, constantSignal (48000 * 10, 0.0f), 513);
        EXPECT_LT (peak (tail, 48000 * 9), 1.0e-3f);
    }
}

// One pass through the line, measured: a click comes back after the delay time as the response with
// its +4 dB. Its largest gain over frequency is the loop gain at full feedback.
TEST_F (DelayTest, BuiltInResponseLoopGainStaysBelowOne)
{
    setParameter (ZarvoIds::dlyTime, 0.1f);
    auto engine = makeEngine (480, true);
    std::vector<float> in (4800 + 2048, 0.0f);
    in[0] = 1.0f;
    const auto out = runMono (*engine, in, 480);

    double loopPeak = 0.0, peakFrequency = 0.0;
    for (int k = 0; k <= 1024; ++k) // 2048-point spectrum of the echo, up to 24 kHz
    {
        std::complex<double> sum;
        for (int n = 0; n < 2048; ++n)
            sum += (double) out[(size_t) (4800 + n)] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * n / 2048.0);
        if (std::abs (sum) > loopPeak)
        {
            loopPeak = std::abs (sum);
            peakFrequency = k * 48000.0 / 2048.0;
        }
    }
    std::cout << "[ figure ] built-in lo-fi response, one pass with +4 dB: peak gain " << loopPeak << " ("
              << toDecibels (loopPeak) << " dB) at " << peakFrequency << " Hz\n";
    EXPECT_GT (loopPeak, 0.1);
    EXPECT_LT (loopPeak, 0.9);
}

TEST_F (DelayTest, ChangingTheTimeCrossFadesWithoutAJump)
{
    setParameter (ZarvoIds::dlyTime, 0.5f);
    setParameter (ZarvoIds::dlyMix, 1.0f);
    auto engine = makeEngine (512);

    // A steady tone through the delay, the time changed from 0.5 to 0.6 s (the tone's phase differs
    // between the two read positions). A jump shows as a second difference far above what a tone of
    // this frequency and at most the sum of both amplitudes can have, plus the kinks at the ends of
    // the one-block cross-fade. Checked over two seconds: a filter cleared at the change would click
    // one delay later.
    const double frequency = 205.0;
    const auto in = sineSignal (48000 * 3, frequency, 0.4);
    std::vector<float> first (in.begin(), in.begin() + 48000);
    std::vector<float> second (in.begin() + 48000, in.end());
    runMono (*engine, first, 512);
    setParameter (ZarvoIds::dlyTime, 0.6f);
    const auto after = runMono (*engine, second, 512);

    const double omega = 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    const double bound = 0.8 * omega * omega * 1.5 + 2.0 / 512.0;
    size_t worst = 2;
    for (size_t i = 2; i < after.size(); ++i)
        if (std::abs (after[i] - 2.0f * after[i - 1] + after[i - 2]) > std::abs (after[worst] - 2.0f * after[worst - 1] + after[worst - 2]))
            worst = i;
    EXPECT_LT (std::abs (after[worst] - 2.0f * after[worst - 1] + after[worst - 2]), bound) << "at sample " << worst;
}

TEST_F (DelayTest, EffectsOffCutsTheTailOnce)
{
    setParameter (ZarvoIds::dlyTime, 0.1f);
    setParameter (ZarvoIds::dlyFeedback, 0.8f);
    auto engine = makeEngine (512);
    // The same delay on a second processor, which hears no switch.
    ZarvoAudioProcessor other;
    for (auto* parameter : processor->getParameters())
        other.getParameters()[parameter->getParameterIndex()]->setValueNotifyingHost (parameter->getValue());
    auto reference = makeEngine (512, false, &other.parameterTree);
    runMono (*engine, sineSignal (4800, 300.0, 0.5), 512);
    runMono (*reference, sineSignal (4800, 300.0, 0.5), 512);

    // The echo fades out over 5 ms (sample k of the fade weighs it by 1 - (k + 1)/240), then the block passes
    // bit-identical.
    setParameter (ZarvoIds::fx, 0.0f);
    const auto in = sineSignal (2048, 300.0, 0.5);
    const auto out = runMono (*engine, in, 512);
    const auto echoing = runMono (*reference, in, 512);
    float g = 1.0f, echo = 0.0f;
    for (size_t i = 0; i < 240; ++i)
    {
        g = std::max (0.0f, g - 1.0f / 240.0f);
        ASSERT_NEAR (out[i], in[i] + (echoing[i] - in[i]) * g, 1.0e-6f) << i;
        echo = std::max (echo, std::abs (echoing[i] - in[i]));
    }
    EXPECT_GT (echo, 0.1f); // there was an echo to fade
    for (size_t i = 240; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i]) << i; // bit-identical: no echo any more
    EXPECT_TRUE (engine->delay.delayLine->isClean);
    EXPECT_TRUE (engine->delay.delayLine->delayBuffer.hasBeenCleared());

    setParameter (ZarvoIds::fx, 1.0f);
    const auto back = runMono (*engine, constantSignal (9600, 0.0f), 512);
    EXPECT_EQ (peak (back), 0.0f); // nothing left to repeat
}

TEST_F (DelayTest, SwitchingTheDelayOffCutsTheTail)
{
    setParameter (ZarvoIds::dlyTime, 0.1f);
    setParameter (ZarvoIds::dlyFeedback, 0.8f);
    auto engine = makeEngine (512);
    runMono (*engine, sineSignal (4800, 300.0, 0.5), 512);

    setParameter (ZarvoIds::dlyOn, 0.0f);
    runMono (*engine, constantSignal (512, 0.0f), 512);
    EXPECT_TRUE (engine->delay.delayLine->isClean);

    setParameter (ZarvoIds::dlyOn, 1.0f);
    const auto back = runMono (*engine, constantSignal (9600, 0.0f), 512);
    EXPECT_EQ (peak (back), 0.0f);
}

// A delay switched in while a note rings: the line starts from silence and lets the note in over 5 ms, so
// its first repeat (here 100 ms later) grows in rather than starting with a step of the note. The note, a 110 Hz
// sine at its crest where the delay comes in, moves by at most 0.0072 from one sample to the next; around the
// first repeat the output moves no faster than that plus 10 %.
TEST_F (DelayTest, AFirstRepeatGrowsInWithoutAStep)
{
    setParameter (ZarvoIds::dlyTime, 0.1f);
    setParameter (ZarvoIds::dlyMix, 0.5f);
    setParameter (ZarvoIds::dlyOn, 0.0f);
    auto engine = makeEngine (480, true, nullptr, false);

    constexpr double w = juce::MathConstants<double>::twoPi * 110.0 / 48000.0;
    std::vector<float> note (48000);
    for (size_t i = 0; i < note.size(); ++i)
        note[i] = (float) (0.5 * std::cos (w * ((double) i - 4800.0))); // its crest at sample 4800
    const std::vector<float> before (note.begin(), note.begin() + 4800), after (note.begin() + 4800, note.end());
    runMono (*engine, before, 480);
    setParameter (ZarvoIds::dlyOn, 1.0f);
    const auto out = runMono (*engine, after, 480);

    const float steadyStep = (float) (0.5 * w);
    float largest = 0.0f;
    for (size_t i = 4800 - 480; i < 4800 + 960; ++i) // out[0] is where the delay came in
        largest = std::max (largest, std::abs (out[i] - out[i - 1]));
    EXPECT_LE (largest, 1.1f * steadyStep);
    float repeat = 0.0f;
    for (size_t i = 4800 + 960; i < 9600; ++i)
        repeat = std::max (repeat, std::abs (out[i] - after[i]));
    EXPECT_GT (repeat, 0.005f); // the repeat is there (the lo-fi response, peaking near 1.2 kHz, passes little of 110 Hz)
}

TEST_F (DelayTest, LongBlocksAreSlicedToThePreparedSize)
{
    setParameter (ZarvoIds::dlyTime, 0.05f);
    setParameter (ZarvoIds::dlyFeedback, 0.5f);
    auto engine = makeEngine (256);
    // A block four times longer than prepared must neither overrun a buffer nor lose the echo.
    auto in = constantSignal (4096, 0.0f);
    in[10] = 1.0f;
    const auto out = runMono (*engine, in, 1024);
    ASSERT_TRUE (allFinite (out));
    EXPECT_GT (peak (out, 10 + 2400, 48), 0.02f);
}

TEST_F (DelayTest, WithoutResponseTheDelayStaysOff)
{
    PostAmpMonoEffectsEngine engine (&processor->parameterTree);
    engine.delay.response = {};
    logger().clear();
    engine.prepare ({ 48000.0, 512, 1 });
    EXPECT_EQ (engine.delay.delayLine, nullptr);
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
    const auto in = noiseSignal (2048, 0.5f, 3);
    const auto out = runMono (engine, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i]);
}

// Until the loader thread delivers the response the convolutions pass their input through unfiltered,
// and full feedback at +4 dB a pass would grow: the line waits, passing the block dry.
TEST_F (DelayTest, UntilTheResponseArrivesTheLinePassesDry)
{
    static const char notAWave[] = "this is not a WAV file, the loader will refuse it";
    setParameter (ZarvoIds::dlyTime, 0.01f);
    setParameter (ZarvoIds::dlyFeedback, 1.0f);
    PostAmpMonoEffectsEngine engine (&processor->parameterTree);
    engine.delay.response = { notAWave, sizeof (notAWave) };
    engine.prepare ({ 48000.0, 480, 1 });

    const auto in = noiseSignal (48000, 0.5f, 12);
    std::vector<float> out;
    for (int round = 0; round < 10; ++round)
    {
        out = runMono (engine, in, 480);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_FALSE (engine.delay.delayLine->hasResponse());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i]) << i;
}

// The tail reported to hosts rests on the delay's figures: how loud its repeats stand over its input and how
// fast they fall, from the loop's gain at the response's loudest frequency. Measured on the built-in response at
// full feedback and a quarter-second delay: full-scale noise for 0.3 s, then silence; the peak of every period
// from the input's end on.
TEST_F (DelayTest, RepeatsFallAsTheirFiguresSay)
{
    setParameter (ZarvoIds::dlyFeedback, 1.0f);
    setParameter (ZarvoIds::dlyTime, 0.25f);
    const int block = 480;
    auto engine = makeEngine (block, true);
    ASSERT_NE (engine->delay.delayLine, nullptr);
    const auto figures = engine->delay.repeats();
    ASSERT_DOUBLE_EQ (figures.periodSeconds, 0.25);
    ASSERT_GT (figures.dbPerSecond, 0.0);

    const int period = 12000;
    auto signal = noiseSignal (14400, 1.0f, 3);
    signal.resize ((size_t) (14400 + 30 * period), 0.0f);
    const auto out = runMono (*engine, signal, block);

    std::vector<double> peaks;
    for (size_t at = 14400; at + (size_t) period <= out.size(); at += (size_t) period)
    {
        float peak = 0.0f;
        for (size_t i = at; i < at + (size_t) period; ++i)
            peak = std::max (peak, std::abs (out[i]));
        peaks.push_back (20.0 * std::log10 (std::max (peak, 1.0e-30f)));
    }

    // The first period after the input holds the last repeats below the level the figure gives for a full-scale
    // input (the figure is for a steady tone at the loudest frequency; noise spreads over the others).
    EXPECT_LE (peaks[0], figures.levelDb);
    EXPECT_GE (peaks[0], figures.levelDb - 20.0);
    // Late on, what is left is near the loudest frequency, and falls at the figure's rate (not slower).
    const double measured = (peaks[10] - peaks[25]) / (15 * 0.25);
    EXPECT_GE (measured, 0.97 * figures.dbPerSecond);
    EXPECT_LE (measured, 1.1 * figures.dbPerSecond);

    // No feedback: one repeat and nothing after it; no mix or no time: nothing repeats.
    setParameter (ZarvoIds::dlyFeedback, 0.0f);
    EXPECT_EQ (engine->delay.repeats().dbPerSecond, std::numeric_limits<double>::infinity());
    setParameter (ZarvoIds::dlyMix, 0.0f);
    EXPECT_EQ (engine->delay.repeats().levelDb, -std::numeric_limits<double>::infinity());
    setParameter (ZarvoIds::dlyMix, 1.0f);
    setParameter (ZarvoIds::dlyTime, 0.0f);
    EXPECT_EQ (engine->delay.repeats().levelDb, -std::numeric_limits<double>::infinity());
}
