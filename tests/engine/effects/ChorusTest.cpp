#include "engine/effects/ChorusPedal.h"
#include "engine/effects/EffectsTestSupport.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

TEST (ChorusRateLaw, BothBranches)
{
    const struct { float knob, hz; } cases[] = {
        { 0.0f, 0.1f }, { 0.25f, 0.55f }, { 0.49f, 0.982f }, { 0.5f, 1.0f }, { 0.75f, 3.0f }, { 1.0f, 5.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ChorusPedal::rateInHz (c.knob), c.hz, 1.0e-5f) << c.knob;
}

namespace
{
class ChorusTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        chorus.attachParameters (&processor->parameterTree);
        chorus.prepare ({ 48000.0, 512, 1 });
    }

    ChorusPedal chorus;
};
} // namespace

// On a steady level the delayed copy equals the dry one, so what is left is the make-up gain:
// 2 × mix dB (mix 1: +2 dB, a factor of 1.2589).
TEST_F (ChorusTest, MakeUpGainFollowsMix)
{
    const float mixes[] = { 0.0f, 0.5f, 1.0f };
    for (float mix : mixes)
    {
        setParameter (ZarvoIds::chorusMix, mix);
        chorus.prepare ({ 48000.0, 512, 1 });
        const auto out = runMono (chorus, constantSignal (48000, 0.25f), 512);
        EXPECT_NEAR (out.back() / 0.25f, std::pow (10.0f, 2.0f * mix / 20.0f), 1.0e-4f) << mix;
    }
}

TEST_F (ChorusTest, ModulatesAroundTwentyMilliseconds)
{
    // A click comes back through the wet path between 10 and 30 ms later (centre 20 ms, depth swing).
    setParameter (ZarvoIds::chorusMix, 1.0f);
    setParameter (ZarvoIds::chorusDepth, 1.0f);
    auto in = constantSignal (9600, 0.0f);
    in[100] = 1.0f;
    const auto out = runMono (chorus, in, 512);
    size_t loudest = 0;
    for (size_t i = 200; i < out.size(); ++i)
        if (std::abs (out[i]) > std::abs (out[loudest]))
            loudest = i;
    EXPECT_GT (loudest, 100u + 480u);
    EXPECT_LT (loudest, 100u + 1440u);
}
