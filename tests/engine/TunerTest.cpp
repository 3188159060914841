/*
 * Tests a pitch tuner built from a real FFT and an analysis state holding that FFT and an
 * autocorrelation buffer. The FFT must round-trip and put a cosine's energy in the expected bins.
 * The engine must find each open-string pitch within a twentieth of a per cent at three rates and
 * any phase, and must keep its last answer through silence. Further cases pin the 4097-sample
 * analysis cadence through fillIndex and captureBuffer, the 20 Hz floor and the truncation of the
 * host rate. The last case checks that the processor feeds channel 0 only while tunerActive is
 * set, with no allocation inside processBlock.
 */
#include "engine/MixedTunerEngine.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <random>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Sums sines sampled at the given rate, with sample i of each partial equal to
// amplitude·sin(2π·f·i/rate + phase); a length of 4097 gives one full window plus the sample that
// triggers analysis.
std::vector<float> tone (double rate, size_t length, std::initializer_list<std::pair<double, float>> partials, double phase = 0.0)
{
    std::vector<float> x (length, 0.0f);
    for (size_t i = 0; i < length; ++i)
        for (const auto& [frequency, amplitude] : partials)
            x[i] += amplitude * (float) std::sin (twoPi * frequency * (double) i / rate + phase);
    return x;
}

// A fresh engine prepared for `rate`, fed `x`, returning the published frequency.
float detect (double rate, const std::vector<float>& x)
{
    MixedTunerEngine engine;
    engine.installAnalysisState (std::make_unique<TunerAnalysisState> (rate));
    // A single feed of 4097 samples fills the window and starts exactly one analysis; shorter
    // input leaves the frequency at its initial 0.
    engine.feed (x.data(), (int) x.size());
    return engine.getFrequency();
}
} // namespace

TEST (RealFFTTest, InverseOfForwardReturnsTheInput)
{
    // For N = 8192 the real transform keeps bins 0..N/2, hence 4097; the forward transform is
    // unscaled (see the next test), so the inverse must carry the 1/N for the round trip to return
    // the input.
    RealFFT fft (8192);
    ASSERT_EQ (fft.getNumBins(), 4097);
    // A fixed seed keeps the random input, and so any failing index, the same on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (8192), re (4097), im (4097), back (8192);
    for (auto& v : x)
        v = dist (rng);

    fft.forward (x.data(), re.data(), im.data());
    fft.inverse (re.data(), im.data(), back.data());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (back[i], x[i], 1.0e-5f) << i;
}

TEST (RealFFTTest, ForwardBinsOfACosine)
{
    RealFFT fft (1024);
    std::vector<float> x (1024), re (513), im (513);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::cos (twoPi * 37.0 * (double) i / 1024.0) + 0.25f;
    fft.forward (x.data(), re.data(), im.data());
    EXPECT_NEAR (re[0], 256.0f, 1.0e-2f);
    EXPECT_NEAR (re[37], 512.0f, 1.0e-2f);
    EXPECT_NEAR (im[37], 0.0f, 1.0e-2f);
    EXPECT_NEAR (re[36], 0.0f, 1.0e-2f);
    EXPECT_NEAR (re[512], 0.0f, 1.0e-2f);
}

// One rate and pitch pair; each parameterised test below runs once per pair.
struct TunerCase
{
    double rate;
    double frequency;
};

class TunerAccuracyTest : public ::testing::TestWithParam<TunerCase>
{
};

// Every string's open note at every common rate, whatever phase the window catches the wave in.
TEST_P (TunerAccuracyTest, PureToneWithinHalfAPerCent)
{
    const auto c = GetParam();
    // Eight starting phases spread over one cycle, so the result cannot depend on where the wave
    // starts in the window.
    for (double phase : { 0.0, 0.8, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6 })
    {
        const float found = detect (c.rate, tone (c.rate, 4097, { { c.frequency, 0.1f } }, phase));
        // Well inside the half per cent a tuner needs (a tenth of that).
        EXPECT_NEAR (found / c.frequency, 1.0, 0.0005) << "phase " << phase << ": " << found << " Hz";
    }
}

// A second harmonic twice as strong as the fundamental does not turn the note into its octave.
TEST_P (TunerAccuracyTest, StrongSecondHarmonicIsNotTheOctave)
{
    const auto c = GetParam();
    // Fundamental at 0.05 and octave at 0.1: a detector that picked the strongest peak would
    // report 2f; the tolerance is ten times looser than for the pure tone.
    const float found = detect (c.rate, tone (c.rate, 4097, { { c.frequency, 0.05f }, { 2.0 * c.frequency, 0.1f } }));
    EXPECT_NEAR (found / c.frequency, 1.0, 0.005) << found << " Hz";
}

static std::vector<TunerCase> tunerCases()
{
    std::vector<TunerCase> cases;
    // 3 rates × 5 pitches = 15 cases.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double frequency : { 82.41, 110.0, 196.0, 329.6, 440.0 })
            cases.push_back ({ rate, frequency });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (NotesAndRates, TunerAccuracyTest, ::testing::ValuesIn (tunerCases()),
                          [] (const auto& info) {
                              // Names each case rate_centihertz, e.g. 48000_11000 for 110 Hz at 48
                              // kHz.
                              return std::to_string ((int) info.param.rate) + "_"
                                     + std::to_string ((int) (info.param.frequency * 100.0));
                          });

TEST (TunerTest, SilenceKeepsTheLastFrequency)
{
    MixedTunerEngine engine;
    engine.installAnalysisState (std::make_unique<TunerAnalysisState> (48000.0));
    EXPECT_EQ (engine.getFrequency(), 0.0f);

    const auto a = tone (48000.0, 4097, { { 110.0, 0.1f } });
    engine.feed (a.data(), (int) a.size());
    const float found = engine.getFrequency();
    EXPECT_NEAR (found, 110.0f, 0.5f);

    // Three windows of zeros trigger three analyses, yet the stored result must come back
    // unchanged, bit for bit.
    const std::vector<float> silence (3 * 4097, 0.0f);
    engine.feed (silence.data(), (int) silence.size());
    EXPECT_EQ (engine.getFrequency(), found);
}

TEST (TunerTest, PitchesOfTwentyHertzOrLessAreNotStored)
{
    // 15 Hz leaves the initial 0; 30 Hz is stored within 0.15 Hz, half a per cent.
    EXPECT_EQ (detect (48000.0, tone (48000.0, 4097, { { 15.0, 0.5f } })), 0.0f);
    EXPECT_NEAR (detect (48000.0, tone (48000.0, 4097, { { 30.0, 0.5f } })), 30.0f, 0.15f);
}

// One window is 4096 samples; the sample that finds it full starts the analysis and is not kept.
TEST (TunerTest, AnalysisRunsEvery4097Samples)
{
    MixedTunerEngine engine;
    engine.installAnalysisState (std::make_unique<TunerAnalysisState> (44100.0));
    const auto x = tone (44100.0, 3 * 4097, { { 196.0, 0.2f } });

    engine.feed (x.data(), 4096);
    EXPECT_EQ (engine.fillIndex, 4096);
    EXPECT_EQ (engine.getFrequency(), 0.0f);

    engine.feed (x.data() + 4096, 1);
    EXPECT_EQ (engine.fillIndex, 0);
    EXPECT_NEAR (engine.getFrequency(), 196.0f, 0.5f);

    engine.feed (x.data() + 4097, 10);
    EXPECT_EQ (engine.fillIndex, 10);
    // The first sample after the trigger lands at index 0 of the capture buffer.
    EXPECT_EQ (engine.captureBuffer.getSample (0, 0), x[4097]);
}

TEST (TunerTest, AnalysisStateTakesTheWholeHostRate)
{
    // 44100.7 is truncated to 44100, not rounded; the FFT is twice the 4096-sample window, and the
    // autocorrelation buffer has the FFT's length.
    TunerAnalysisState state (44100.7);
    EXPECT_EQ (state.sampleRate, 44100.0f);
    EXPECT_EQ (state.windowLength, 4096u);
    EXPECT_EQ (state.fftSize, 8192u);
    EXPECT_EQ (state.autocorrelation.size(), 8192u);
    // release() frees the FFT and empties the buffer.
    state.release();
    EXPECT_EQ (state.fft, nullptr);
    EXPECT_TRUE (state.autocorrelation.empty());
}

TEST (TunerTest, WithoutAnalysisStateNothingIsDetected)
{
    MixedTunerEngine engine;
    const auto x = tone (48000.0, 9000, { { 110.0, 0.1f } });
    // With no analysis state installed, 9000 samples (more than two windows) still yield 0.
    engine.feed (x.data(), (int) x.size());
    EXPECT_EQ (engine.getFrequency(), 0.0f);
}

using TunerFeedTest = zarvo::test::ProcessorFixture;

// Block processing feeds the host's channel 0 as it arrived, only while the tuner is shown, and the
// analysis inside the audio callback allocates nothing.
TEST_F (TunerFeedTest, ProcessBlockFeedsChannelZeroWhileShown)
{
    using zarvo::test::AllocationCounter;
    for (double rate : { 44100.0, 48000.0, 96000.0, 44101.0 })
    {
        SCOPED_TRACE (rate);
        // A fresh processor for each rate; 44101 adds a rate that is not a common one.
        processor = std::make_unique<ZarvoAudioProcessor>();
        prepare (rate, 333);
        // Resets the published frequency so both checks below start from 0.
        processor->tunerEngine.frequency.store (0.0f);
        const int block = 333;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // Different pitches on the two channels show which one reaches the tuner: 110 Hz on
        // channel 0, 329.6 Hz on channel 1.
        const auto left = tone (rate, 20 * 4097, { { 110.0, 0.1f } });
        const auto right = tone (rate, 20 * 4097, { { 329.6, 0.1f } });

        auto runBlocks = [&] (int count, size_t& position) {
            long allocations = 0;
            for (int b = 0; b < count; ++b, position += (size_t) block)
            {
                buffer.copyFrom (0, 0, left.data() + position, block);
                buffer.copyFrom (1, 0, right.data() + position, block);
                // Only processBlock is counted; the copies into the buffer fall outside the armed
                // span.
                AllocationCounter::arm();
                processor->processBlock (buffer, midi);
                AllocationCounter::disarm();
                allocations += AllocationCounter::allocations();
            }
            return allocations;
        };

        size_t position = 0;
        // 30 blocks of 333 = 9990 samples, over two windows, while hidden: nothing is captured and
        // no pitch appears.
        runBlocks (30, position);
        EXPECT_EQ (processor->tunerEngine.fillIndex, 0);
        EXPECT_EQ (processor->tunerEngine.getFrequency(), 0.0f);

        processor->tunerActive.store (true);
        // Even with this switch at 1, the tuner must report channel 0's 110 Hz and not channel 1's
        // 329.6 Hz.
        setParameter (ZarvoIds::leftRightInputSwitch, 1.0f);
        // 60 more blocks = 19980 samples from position 9990, enough for four full analyses.
        const long allocations = runBlocks (60, position);
        // Where counting is unavailable, only the pitch is checked.
        if (AllocationCounter::isAvailable())
            EXPECT_EQ (allocations, 0);
        // 0.55 Hz at 110 Hz is half a per cent.
        EXPECT_NEAR (processor->tunerEngine.getFrequency(), 110.0f, 0.55f);
    }
}
