#include "engine/effects/EffectsTestSupport.h"
#include "engine/SwitchCrossfade.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
class EffectsChainTest : public ProcessorFixture
{
protected:
    // Past the start mute and its fade-in.
    void settle (double rate, int block) { run (std::vector<float> ((size_t) (rate * 0.3) + (size_t) (2 * block), 0.0f), block); }

    const char* const* allPedals() const
    {
        static const char* const ids[] = { ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::odOn,
                                           ZarvoIds::chorusOn, ZarvoIds::dlyOn, ZarvoIds::reverbOn, nullptr };
        return ids;
    }
};
} // namespace

TEST_F (EffectsChainTest, PreparationSizesThePedalsForTheStagePieces)
{
    // The pedals run on bounded pieces: an internal block of 35667 samples leaves their work areas as built.
    prepare (22050.0, 16384);
    auto& chain = processor->engineChain;
    EXPECT_EQ (chain.internalBlockSize, 35667);
    EXPECT_EQ (chain.preAmpEngine.noiseGate.scratchSize, 16384);
    EXPECT_EQ (chain.preAmpEngine.overdrive.scratchSize, 16384);
    ASSERT_NE (chain.preAmpEngine.noiseGate.detector, nullptr);
    ASSERT_NE (chain.preAmpEngine.overdrive.circuit, nullptr);
    EXPECT_EQ (chain.preAmpEngine.overdrive.circuit->sampleRate, 48000);
    ASSERT_NE (chain.postAmpStereoEngine.reverb.reverb, nullptr);

    // A new preparation replaces the circuit, the detector and the reverb.
    const auto* circuit = chain.preAmpEngine.overdrive.circuit.get();
    const auto* reverb = chain.postAmpStereoEngine.reverb.reverb.get();
    prepare (44100.0, 512);
    EXPECT_EQ (chain.internalBlockSize, 559);
    EXPECT_NE (chain.preAmpEngine.overdrive.circuit.get(), nullptr);
    EXPECT_TRUE (chain.preAmpEngine.overdrive.circuit.get() != circuit || chain.postAmpStereoEngine.reverb.reverb.get() != reverb);
    EXPECT_EQ (chain.preAmpEngine.noiseGate.scratchSize, 16384);
}

// The reverb is the last stage, on both output channels at the host rate; switched off, its tail fades out
// within 5 ms and is gone.
TEST_F (EffectsChainTest, ReverbRunsOnTheOutputAndStopsWithinItsFade)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SetUp();
        prepare (rate, 480);
        settle (rate, 480);
        setParameter (ZarvoIds::reverbOn, 1.0f);
        setParameter (ZarvoIds::reverbMix, 1.0f);
        setParameter (ZarvoIds::reverbTime, 0.9f);

        std::vector<float> click ((size_t) (rate * 0.5), 0.0f);
        click[100] = 0.5f;
        const auto left = run (click, 480, 2, 0);
        EXPECT_GT (peak (left, (size_t) (rate * 0.2), (size_t) (rate * 0.1)), 1.0e-4f) << rate << ": the tail rings";

        setParameter (ZarvoIds::reverbOn, 0.0f);
        const auto after = run (std::vector<float> (4800, 0.0f), 480, 2, 1);
        const auto fade = (size_t) juce::roundToInt (rate * SwitchCrossfade::fadeSeconds);
        EXPECT_GT (peak (after, 0, 8), 1.0e-4f) << rate << ": the tail fades rather than stopping dead";
        EXPECT_LT (peak (after, fade, after.size() - fade), 1.0e-6f) << rate << ": no tail once faded out";

        setParameter (ZarvoIds::reverbOn, 1.0f);
        setParameter (ZarvoIds::fx, 0.0f);
        run (click, 480, 2, 0);
        const auto noFx = run (std::vector<float> (4800, 0.0f), 480, 2, 0);
        EXPECT_LT (peak (noFx), 1.0e-6f) << rate << ": effects off, no reverb";
    }
}

// Every pedal on, at the common host rates and with odd and over-long blocks: nothing breaks, the
// output stays finite.
TEST_F (EffectsChainTest, AllPedalsSurviveHostRatesAndBlockSizes)
{
    const struct { double rate; int announced; int block; } cases[] = {
        { 44100.0, 512, 512 }, { 44100.0, 512, 37 }, { 48000.0, 480, 1 }, { 48000.0, 256, 1000 },
        { 96000.0, 1024, 1023 }, { 96000.0, 64, 4096 }, { 48010.0, 2048, 2048 },
    };
    for (const auto& c : cases)
    {
        SetUp();
        for (const char* const* id = allPedals(); *id != nullptr; ++id)
            setParameter (*id, 1.0f);
        setParameter (ZarvoIds::dlyFeedback, 1.0f);
        prepare (c.rate, c.announced);
        const auto out = run (noiseSignal ((size_t) c.rate, 0.5f, 77), c.block);
        EXPECT_TRUE (allFinite (out)) << c.rate << " Hz, block " << c.block;
    }
}
