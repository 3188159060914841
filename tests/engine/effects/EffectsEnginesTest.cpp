#include "engine/effects/EffectsTestSupport.h"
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

TEST_F (EffectsEnginesTest, EffectsOffLeavesTheBlockBitIdenticalAndFreezesThePreAmpPedals)
{
    const auto a = noiseSignal (9600, 0.5f, 1);
    const auto b = noiseSignal (9600, 0.5f, 2);
    const auto c = noiseSignal (9600, 0.5f, 3);

    auto engine = makePreAmp (512);
    auto reference = makePreAmp (512);
    runMono (*engine, a, 512);
    runMono (*reference, a, 512);

    setParameter (ZarvoIds::fx, 0.0f);
    const auto passed = runMono (*engine, b, 512);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ (passed[i], b[i]) << i;

    setParameter (ZarvoIds::fx, 1.0f);
    const auto resumed = runMono (*engine, c, 512);
    const auto expected = runMono (*reference, c, 512);
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ (resumed[i], expected[i]) << i; // as if the off blocks never happened
}

TEST_F (EffectsEnginesTest, PedalSwitchedOffKeepsItsState)
{
    const auto a = noiseSignal (9600, 0.5f, 4);
    const auto b = noiseSignal (9600, 0.5f, 5);
    const auto c = noiseSignal (9600, 0.5f, 6);
    setParameter (ZarvoIds::ngOn, 0.0f);
    setParameter (ZarvoIds::odOn, 0.0f);

    auto engine = makePreAmp (512);
    auto reference = makePreAmp (512);
    runMono (*engine, a, 512);
    runMono (*reference, a, 512);

    setParameter (ZarvoIds::compressorOn, 0.0f);
    const auto passed = runMono (*engine, b, 512);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ (passed[i], b[i]) << i;

    setParameter (ZarvoIds::compressorOn, 1.0f);
    const auto resumed = runMono (*engine, c, 512);
    const auto expected = runMono (*reference, c, 512);
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ (resumed[i], expected[i]) << i;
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
