#include "engine/effects/EffectsTestSupport.h"
#include "engine/SwitchCrossfade.h"
#include "engine/effects/PostAmpStereoEffectsEngine.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

TEST (ReverbSettings, KnobLaws)
{
    const struct { float time, tone, mix; } cases[] = { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 1.0f, 1.0f },
                                                       { 0.3f, 0.8f, 0.2f } };
    for (const auto& c : cases)
    {
        const auto p = ReverbPedal::settingsFor (c.time, c.tone, c.mix);
        EXPECT_EQ (p.roomSize, c.time);
        EXPECT_FLOAT_EQ (p.damping, std::abs (c.tone - 1.0f));
        EXPECT_FLOAT_EQ (p.wetLevel, c.mix * 0.5f);
        EXPECT_FLOAT_EQ (p.dryLevel, 0.5f - c.mix * 0.5f);
        EXPECT_EQ (p.width, 1.0f);
        EXPECT_EQ (p.freezeMode, 0.0f);
    }
}

namespace
{
class ReverbTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setParameter (ZarvoIds::fx, 1.0f);
        setParameter (ZarvoIds::reverbOn, 1.0f);
        setParameter (ZarvoIds::reverbTime, 0.8f);
        setParameter (ZarvoIds::reverbTone, 0.3f);
        setParameter (ZarvoIds::reverbMix, 0.6f);
        engine = std::make_unique<PostAmpStereoEffectsEngine> (&processor->parameterTree);
    }

    static juce::AudioBuffer<float> clickBuffer (int channels, int n)
    {
        juce::AudioBuffer<float> b (channels, n);
        b.clear();
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, 10, 1.0f);
        return b;
    }

    std::unique_ptr<PostAmpStereoEffectsEngine> engine;
};
} // namespace

TEST_F (ReverbTest, BeforePreparationNothingHappens)
{
    auto b = clickBuffer (2, 256);
    engine->process (b);
    EXPECT_EQ (b.getSample (0, 10), 1.0f);
    EXPECT_EQ (b.getSample (1, 100), 0.0f);
}

TEST_F (ReverbTest, OffFadesTheTailOutAndOnAgainStartsFromSilenceAsAFreshReverb)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int channels : { 1, 2 })
        {
            engine->prepare (rate);
            setParameter (ZarvoIds::reverbOn, 1.0f);

            auto b = clickBuffer (channels, 4000);
            engine->process (b);
            juce::AudioBuffer<float> silence (channels, 4000);
            silence.clear();
            engine->process (silence);
            EXPECT_GT (silence.getMagnitude (0, 4000), 1.0e-3f) << "the tail rings";

            // Off: the tail fades out over 5 ms, then the block passes unchanged, the tail gone.
            const int fade = juce::roundToInt (rate * SwitchCrossfade::fadeSeconds);
            setParameter (ZarvoIds::reverbOn, 0.0f);
            silence.clear();
            engine->process (silence);
            EXPECT_GT (silence.getMagnitude (0, 8), 0.0f);
            EXPECT_EQ (silence.getMagnitude (fade, 4000 - fade), 0.0f);
            EXPECT_TRUE (engine->reverb.resetDone);

            // On again: the reverb starts from silence, its input swelling in over 5 ms while it fades in.
            // A click after that is exactly what a new reverb with these settings makes of it.
            setParameter (ZarvoIds::reverbOn, 1.0f);
            auto again = clickBuffer (channels, 3000);
            for (int ch = 0; ch < channels; ++ch)
            {
                again.setSample (ch, 10, 0.0f);
                again.setSample (ch, 2 * fade, 1.0f);
            }
            auto reference = again;
            engine->process (again);

            juce::Reverb fresh;
            auto& tree = processor->parameterTree;
            fresh.setParameters (ReverbPedal::settingsFor (tree.getRawParameterValue (ZarvoIds::reverbTime)->load(),
                                                           tree.getRawParameterValue (ZarvoIds::reverbTone)->load(),
                                                           tree.getRawParameterValue (ZarvoIds::reverbMix)->load()));
            fresh.setSampleRate (rate);
            if (channels >= 2)
                fresh.processStereo (reference.getWritePointer (0), reference.getWritePointer (1), 3000);
            else
                fresh.processMono (reference.getWritePointer (0), 3000);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 3000; ++i)
                    ASSERT_EQ (again.getSample (ch, i), reference.getSample (ch, i))
                        << rate << " Hz, " << channels << " channels, sample " << i;
        }
}

TEST_F (ReverbTest, EffectsOffStopsTheReverbToo)
{
    engine->prepare (48000.0);
    auto b = clickBuffer (2, 500);
    engine->process (b);

    // Out within its 5 ms fade (240 samples), then the block passes bit-identical.
    setParameter (ZarvoIds::fx, 0.0f);
    auto input = clickBuffer (2, 500);
    auto passed = input;
    engine->process (passed);
    EXPECT_NE (passed.getSample (0, 10), input.getSample (0, 10)); // the click still meets the reverb
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 240; i < 500; ++i)
            ASSERT_EQ (passed.getSample (ch, i), input.getSample (ch, i));
    EXPECT_TRUE (engine->reverb.resetDone);
}

TEST_F (ReverbTest, ResetOncePerSwitchOff)
{
    engine->prepare (48000.0);
    EXPECT_FALSE (engine->reverb.resetDone);
    // Reset once its 5 ms fade (240 samples) is over.
    setParameter (ZarvoIds::reverbOn, 0.0f);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    for (int block = 0; block < 3; ++block)
    {
        engine->process (b);
        EXPECT_FALSE (engine->reverb.resetDone) << block;
    }
    engine->process (b);
    EXPECT_TRUE (engine->reverb.resetDone);
    setParameter (ZarvoIds::reverbOn, 1.0f);
    engine->process (b);
    EXPECT_FALSE (engine->reverb.resetDone);
}

TEST_F (ReverbTest, AnyHostRateIsSafe)
{
    // The framework's reverb would overflow its line sizes far above 1 MHz and get empty lines far
    // below 3 kHz.
    for (double rate : { 100.0, 700.0, 3000.0, 768000.0, 4000000.0 })
    {
        engine->prepare (rate);
        auto b = clickBuffer (2, 2048);
        engine->process (b);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << rate;
    }
}

namespace
{
// The peak of every 10 ms of both channels, in decibels.
std::vector<double> envelopeDb (const juce::AudioBuffer<float>& b, int start, double rate)
{
    const int window = (int) (rate * 0.01);
    std::vector<double> levels;
    for (int at = start; at + window <= b.getNumSamples(); at += window)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            peak = std::max (peak, b.getMagnitude (ch, at, window));
        levels.push_back (20.0 * std::log10 (std::max (peak, 1.0e-30f)));
    }
    return levels;
}
} // namespace

// The tail reported to hosts rests on two figures of the reverb: how fast its wet signal falls once the input
// stops (from the framework's comb feedback, longest comb and damping) and how loud it gets over a steady input.
// Measured on the framework's reverb itself, at three rates: full-scale noise for half a second, then silence;
// the fall from 20 to 80 dB below where the wet signal stood when the input stopped, and that level.
TEST (ReverbSettings, DecayFiguresMatchTheReverb)
{
    const struct
    {
        double rate;
        float time, tone;
    } cases[] = { { 48000.0, 0.45f, 0.6f }, { 48000.0, 1.0f, 1.0f }, { 44100.0, 1.0f, 0.0f },
                  { 96000.0, 0.0f, 0.5f }, { 44100.0, 0.8f, 0.2f } };

    for (const auto& c : cases)
    {
        const auto figures = ReverbPedal::decayFor (c.time, c.tone, 1.0f, c.rate);
        juce::Reverb reverb;
        reverb.setSampleRate (c.rate);
        reverb.setParameters (ReverbPedal::settingsFor (c.time, c.tone, 1.0f));

        // Long enough for the noise's end and a fall of 100 dB.
        const int input = (int) (c.rate * 0.5);
        const int length = input + (int) (c.rate * (100.0 / figures.dbPerSecond + 0.5));
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        juce::Random random (7);
        for (int i = 0; i < input; ++i)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), length);

        const auto levels = envelopeDb (b, input, c.rate);
        ASSERT_FALSE (levels.empty());
        const double start = levels.front();
        const auto firstBelow = [&] (double db) {
            for (size_t k = 0; k < levels.size(); ++k)
                if (levels[k] < start - db)
                    return (double) k * 0.01;
            return (double) levels.size() * 0.01;
        };
        const double measured = 60.0 / (firstBelow (80.0) - firstBelow (20.0));

        // It falls no slower than the figure, and not much faster (its lowest frequencies fall at the figure).
        EXPECT_GE (measured, 0.97 * figures.dbPerSecond) << c.rate << " Hz, time " << c.time << ", tone " << c.tone;
        EXPECT_LE (measured, 1.25 * figures.dbPerSecond) << c.rate << " Hz, time " << c.time << ", tone " << c.tone;
        // Its wet signal stands below the estimate for a full-scale input, but within 20 dB of it.
        EXPECT_LE (start, figures.wetGainDb) << c.rate << " Hz, time " << c.time << ", tone " << c.tone;
        EXPECT_GE (start, figures.wetGainDb - 20.0) << c.rate << " Hz, time " << c.time << ", tone " << c.tone;
    }

    // Without a wet share there is nothing to ring; the dry share follows the mix.
    const auto dry = ReverbPedal::decayFor (0.5f, 0.5f, 0.0f, 48000.0);
    EXPECT_EQ (dry.wetGainDb, -std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ ((float) dry.dryGain, 1.0f);
    EXPECT_FLOAT_EQ ((float) ReverbPedal::decayFor (0.5f, 0.5f, 0.25f, 48000.0).dryGain, 0.75f);
    // Knob values outside 0..1 (or no number) count as their nearest end.
    EXPECT_EQ (ReverbPedal::decayFor (7.0f, -1.0f, 1.0f, 48000.0).dbPerSecond, ReverbPedal::decayFor (1.0f, 0.0f, 1.0f, 48000.0).dbPerSecond);
    EXPECT_EQ (ReverbPedal::decayFor (std::nanf (""), 0.5f, 1.0f, 48000.0).dbPerSecond, ReverbPedal::decayFor (0.0f, 0.5f, 1.0f, 48000.0).dbPerSecond);
}
