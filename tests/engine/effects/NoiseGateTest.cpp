/*
 * Tests the noise gate pedal on the fixture's parameter tree. The tests cover its detector
 * constants at 48 kHz, the steady-state gain law over thresholds and levels, and computeGain
 * called directly on a hand-set NoiseGateDetector. They also check that it behaves on silence,
 * NaN, infinity, long stretches of zeros and blocks longer than its scratch area. The fixture
 * attaches parameters and then prepares for 512-sample blocks, and several tests prepare again to
 * start from a fresh detector.
 */
#include "engine/effects/NoisegatePedal.h"
#include "engine/effects/EffectsTestSupport.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
class NoiseGateTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        gate.attachParameters (&processor->parameterTree);
        gate.prepare (512);
    }

    NoisegatePedal gate;
};
} // namespace

TEST_F (NoiseGateTest, DetectorConstantsFor48k)
{
    ASSERT_NE (gate.detector, nullptr);
    EXPECT_EQ (gate.detector->sampleRate, 48000);
    EXPECT_DOUBLE_EQ (gate.detector->attackCoefficient, 0.9793821813312401);
    EXPECT_DOUBLE_EQ (gate.detector->releaseCoefficient, 0.9995834201268338);
    EXPECT_EQ (gate.detector->ratio, 1.0);
    EXPECT_EQ (gate.detector->envelope, 0.0);
}

// A steady level settles the envelope at 7.94328 times the level; the gain in decibels is then
// L × (1 − 1/ratio), with ratio = 2 × threshold + 1, and 1 at or below −110 dB.
TEST_F (NoiseGateTest, GainTableOnSteadyLevels)
{
    const double envelopes[] = { 1.0e-6, 0.001, 0.1, 1.0, 2.0 };
    const float thresholds[] = { 0.0f, 0.5f, 1.0f };

    // Fifteen rows: three thresholds times five settled envelopes. Each row runs one second of
    // constant input and reads the last sample, once the detector has settled.
    for (float threshold : thresholds)
        for (double envelope : envelopes)
        {
            setParameter (ZarvoIds::ngThreshold, threshold);
            // Preparing again per row keeps the previous row's envelope from carrying over.
            gate.prepare (512);
            // The input level is chosen so that the settled envelope equals the wanted envelope
            // value.
            const float level = (float) (envelope / NoisegatePedal::detectorGain);
            const auto out = runMono (gate, constantSignal (48000, level), 512);

            const double ratio = 2.0 * threshold + 1.0;
            const double levelDb = 20.0 * std::log10 ((double) level * NoisegatePedal::detectorGain);
            // Example: threshold 0.5 gives ratio 2, and envelope 0.1 gives -20 dB, so the expected
            // gain is -10 dB. Threshold 0 gives ratio 1 and 0 dB. Envelope 1e-6 is -120 dB, at or
            // below -110, so the expected gain is also 0 dB.
            const double expectedDb = levelDb > -110.0 ? levelDb * (1.0 - 1.0 / ratio) : 0.0;
            const double measuredDb = toDecibels ((double) out.back() / (double) level);
            EXPECT_NEAR (measuredDb, expectedDb, 0.01) << "threshold " << threshold << " envelope " << envelope;
        }
}

TEST_F (NoiseGateTest, ThresholdZeroLeavesSignalUnchanged)
{
    // Ratio 1 makes the gain law 0 dB everywhere, so the output should match the input sample for
    // sample.
    setParameter (ZarvoIds::ngThreshold, 0.0f);
    const auto in = noiseSignal (9600, 0.8f, 11);
    const auto out = runMono (gate, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ (out[i], in[i]) << i;
}

TEST_F (NoiseGateTest, SpecimenSineCaseAtThresholdOne)
{
    // Envelope 0.1 (−20 dB) with ratio 3: −13.33 dB, a factor of about 0.215.
    NoiseGateDetector detector;
    detector.ratio = 3.0;
    detector.envelope = 0.1;
    // Feed exactly the level that keeps the envelope where it is.
    const double g = NoisegatePedal::computeGain (detector, 0.1 / NoisegatePedal::detectorGain);
    EXPECT_NEAR (g, std::pow (10.0, -13.333333333 / 20.0), 1.0e-9);
    EXPECT_NEAR (g, 0.215, 0.001);
}

TEST_F (NoiseGateTest, DigitalSilenceGivesUnityGainNeverNaN)
{
    NoiseGateDetector detector;
    detector.ratio = 3.0;
    // A zero input leaves the envelope at 0, and the gain is then exactly 1, with no logarithm of
    // zero leaking out as NaN.
    EXPECT_EQ (NoisegatePedal::computeGain (detector, 0.0), 1.0);
    EXPECT_EQ (detector.envelope, 0.0);

    setParameter (ZarvoIds::ngThreshold, 1.0f);
    const auto out = runMono (gate, constantSignal (4800, 0.0f), 480);
    for (auto s : out)
        ASSERT_EQ (s, 0.0f);
}

TEST_F (NoiseGateTest, SixtySecondsOfZerosThenBurstStaysFinite)
{
    setParameter (ZarvoIds::ngThreshold, 1.0f);
    // A loud note first, so the envelope has something to decay from through the whole silence.
    runMono (gate, sineSignal (4800, 440.0, 0.9), 512);
    // 2,880,000 zero samples let the envelope decay for a full minute. It must end finite and must
    // not sink into subnormal values.
    runMono (gate, constantSignal (48000 * 60, 0.0f), 512);
    EXPECT_TRUE (std::isfinite (gate.detector->envelope));
    EXPECT_FALSE (std::fpclassify (gate.detector->envelope) == FP_SUBNORMAL);

    const auto burst = sineSignal (4800, 440.0, 0.5);
    const auto out = runMono (gate, burst, 512);
    EXPECT_TRUE (allFinite (out));
    // Only the second half of the burst is checked, after the gate has had 2400 samples to open.
    EXPECT_GT (peak (out, 2400), 0.1f); // the burst is heard
}

TEST_F (NoiseGateTest, NaNDoesNotStickInTheEnvelope)
{
    setParameter (ZarvoIds::ngThreshold, 1.0f);
    auto in = constantSignal (9600, 0.05f);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[200] = std::numeric_limits<float>::infinity();
    const auto out = runMono (gate, in, 512);

    EXPECT_TRUE (std::isfinite (gate.detector->envelope));
    for (size_t i = 4800; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;

    // Settled again on the steady level, as if the bad samples never came.
    NoisegatePedal fresh;
    fresh.attachParameters (&processor->parameterTree);
    fresh.prepare (512);
    const auto reference = runMono (fresh, constantSignal (9600, 0.05f), 512);
    EXPECT_NEAR (out.back(), reference.back(), 1.0e-6f);
}

TEST_F (NoiseGateTest, BlocksLongerThanTheScratchAreChunked)
{
    setParameter (ZarvoIds::ngThreshold, 0.7f);
    const auto in = noiseSignal (40000, 0.3f, 5);
    // A single 40000-sample block is larger than the 16384-sample scratch, so the gate has to work
    // through it in pieces. The result must match 512-sample blocks bit for bit.
    const auto whole = runMono (gate, in, 40000);
    // Preparing again restarts the detector, so both runs begin from the same state.
    gate.prepare (512);
    const auto small = runMono (gate, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (whole[i], small[i]) << i;
}

TEST_F (NoiseGateTest, PreparationGrowsTheScratchForLongBlocks)
{
    EXPECT_EQ (gate.scratchSize, 16384);
    // The scratch area grows to fit a longer announced block and never shrinks back: after 513 it
    // is still 35667.
    gate.prepare (35667);
    EXPECT_EQ (gate.scratchSize, 35667);
    gate.prepare (513);
    EXPECT_EQ (gate.scratchSize, 35667);
}
