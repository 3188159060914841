#include "engine/effects/EffectsTestSupport.h"
#include "engine/ZarvoAudioProcessor.h"
#include "engine/effects/PostAmpMonoEffectsEngine.h"
#include "engine/effects/PostAmpStereoEffectsEngine.h"
#include "engine/effects/PreAmpEffectsEngine.h"
#include "model/ZarvoConstants.h"
#include "support/LofiResponseFixture.h"

using namespace zarvo::test;

namespace
{
class EffectsEnginesTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        setParameter (ZarvoIds::fx, 1.0f);
        for (auto* id : { ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::odOn, ZarvoIds::chorusOn, ZarvoIds::dlyOn,
                          ZarvoIds::reverbOn })
            setParameter (id, 1.0f);
        setParameter (ZarvoIds::ngThreshold, 0.8f);
        setParameter (ZarvoIds::compressorCompression, 0.7f);
    }

    std::unique_ptr<PreAmpEffectsEngine> makePreAmp (int block)
    {
        auto engine = std::make_unique<PreAmpEffectsEngine> (&processor->parameterTree);
        engine->prepare ({ 48000.0, (juce::uint32) block, 1 });
        return engine;
    }
};
} // namespace

// Each pedal before the amplifier, thrown out by its own switch or by the effects switch and back in. Out, it
// fades over 20 ms (sample k of the fade weighs the pedal's output by 1 - (k + 1)/960) into the block passed
// bit-identical. In again, it fades back over 20 ms to what a pedal that was never out plays: exactly for the
// gate and the compressor, whose level detectors kept following the signal meanwhile; the overdrive's short
// filters start where they stopped (its output then differs by at most 0.1, weighed down by the fade) and
// have settled to within 1e-5 when the fade ends. The pedal that never left runs on a second processor,
// which hears no switch.
TEST_F (EffectsEnginesTest, PedalsFadeOutToTheUntouchedBlockAndComeBackWarm)
{
    const int fade = juce::roundToInt (48000.0 * PreAmpEffectsEngine::fadeSeconds);
    ASSERT_EQ (fade, 960);
    ZarvoAudioProcessor other;
    const auto setBoth = [&] (const char* id, float value) {
        setParameter (id, value);
        auto* parameter = other.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    setBoth (ZarvoIds::ngThreshold, 0.8f);
    setBoth (ZarvoIds::compressorCompression, 0.7f);

    const struct { const char* pedal; const char* thrown; float tolerance; } cases[] = {
        { ZarvoIds::ngOn, ZarvoIds::ngOn, 0.0f },         { ZarvoIds::ngOn, ZarvoIds::fx, 0.0f },
        { ZarvoIds::compressorOn, ZarvoIds::compressorOn, 0.0f }, { ZarvoIds::compressorOn, ZarvoIds::fx, 0.0f },
        { ZarvoIds::odOn, ZarvoIds::odOn, 1.0e-5f },      { ZarvoIds::odOn, ZarvoIds::fx, 1.0e-5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.pedal) + " thrown by " + c.thrown);
        setBoth (ZarvoIds::fx, 1.0f);
        for (auto* id : { ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::odOn })
            setBoth (id, id == c.pedal ? 1.0f : 0.0f);

        auto engine = makePreAmp (512);
        PreAmpEffectsEngine reference (&other.parameterTree);
        reference.prepare ({ 48000.0, 512, 1 });
        const auto a = noiseSignal (9600, 0.5f, 1);
        runMono (*engine, a, 512);
        runMono (reference, a, 512);

        setParameter (c.thrown, 0.0f);
        const auto b = noiseSignal (9600, 0.5f, 2);
        const auto out = runMono (*engine, b, 512);
        const auto wet = runMono (reference, b, 512);
        float g = 1.0f;
        for (int i = 0; i < fade; ++i)
        {
            g = std::max (0.0f, g - 1.0f / (float) fade);
            ASSERT_NEAR (out[(size_t) i], b[(size_t) i] + (wet[(size_t) i] - b[(size_t) i]) * g, 1.0e-6f) << i;
        }
        EXPECT_GT (std::abs (wet[10] - b[10]), 1.0e-3f); // the pedal was heard
        for (size_t i = (size_t) fade; i < b.size(); ++i)
            ASSERT_EQ (out[i], b[i]) << i;

        setParameter (c.thrown, 1.0f);
        const auto d = noiseSignal (9600, 0.5f, 3);
        const auto back = runMono (*engine, d, 512);
        const auto warm = runMono (reference, d, 512);
        g = 0.0f;
        for (int i = 0; i < fade; ++i)
        {
            g = std::min (1.0f, g + 1.0f / (float) fade);
            ASSERT_NEAR (back[(size_t) i], d[(size_t) i] + (warm[(size_t) i] - d[(size_t) i]) * g,
                         c.tolerance > 0.0f ? 0.1f * g : 1.0e-6f) << i;
        }
        for (size_t i = (size_t) fade; i < d.size(); ++i)
            ASSERT_NEAR (back[i], warm[i], c.tolerance) << i;
    }
}

TEST_F (EffectsEnginesTest, PreAmpOrderIsGateThenCompressor)
{
    setParameter (ZarvoIds::odOn, 0.0f);
    const auto in = noiseSignal (4800, 0.4f, 7);
    auto engine = makePreAmp (480);
    const auto out = runMono (*engine, in, 480);

    NoisegatePedal gate;
    gate.attachParameters (&processor->parameterTree);
    gate.prepare (480);
    CompressorPedal compressor;
    compressor.attachParameters (&processor->parameterTree);
    compressor.prepare ({ 48000.0, 480, 1 });
    const auto expected = runMono (compressor, runMono (gate, in, 480), 480);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], expected[i]) << i;
}

TEST_F (EffectsEnginesTest, UnpreparedEnginesPassTheBlock)
{
    PreAmpEffectsEngine pre (&processor->parameterTree);
    PostAmpMonoEffectsEngine post (&processor->parameterTree);
    const auto in = noiseSignal (1024, 0.5f, 8);
    const auto outPre = runMono (pre, in, 512);
    const auto outPost = runMono (post, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (outPre[i], in[i]);
        ASSERT_EQ (outPost[i], in[i]);
    }
}

// One NaN or infinity from upstream must not silence or poison a pedal for good: a few blocks later
// every pedal gives finite output again.
TEST_F (EffectsEnginesTest, NonFiniteInputDoesNotStick)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<float> (const std::vector<float>&)> run;
    };

    auto pre = makePreAmp (512);
    PostAmpMonoEffectsEngine post (&processor->parameterTree);
    post.delay.response = lofiResponseFixture();
    post.prepare ({ 48000.0, 512, 1 });
    PostAmpStereoEffectsEngine stereo (&processor->parameterTree);
    stereo.prepare (48000.0);

    const Case cases[] = {
        { "pre-amplifier", [&] (const std::vector<float>& x) { return runMono (*pre, x, 512); } },
        { "chorus and delay", [&] (const std::vector<float>& x) { return runMono (post, x, 512); } },
        { "reverb", [&] (const std::vector<float>& x) { return runMono (stereo, x, 512); } },
    };

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        for (const auto& c : cases)
        {
            auto in = noiseSignal (48000, 0.3f, 9);
            in[1000] = bad;
            const auto out = c.run (in);
            for (size_t i = 4096; i < out.size(); ++i)
                ASSERT_TRUE (std::isfinite (out[i])) << c.name << " sample " << i << " after " << bad;
        }
}
