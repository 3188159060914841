#include "support/ProcessorFixture.h"
#include "support/SineFit.h"

#include <cmath>

namespace
{
using zarvo::test::sineFitResidualDb;

// Stands in for the 48 kHz stages: passes the signal and records the pieces it was given.
struct PieceLog
{
    int longest = 0;
    long total = 0;
    int calls = 0;

    static void identity (void* context, juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        auto& log = *static_cast<PieceLog*> (context);
        jassert (buffer.getNumChannels() == 1);
        log.longest = std::max (log.longest, buffer.getNumSamples());
        log.total += buffer.getNumSamples();
        ++log.calls;
    }
};

std::vector<float> sine (double frequency, double rate, size_t length, float amplitude = 0.5f)
{
    std::vector<float> x (length);
    for (size_t i = 0; i < length; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
    return x;
}

class ConversionRoadTest : public zarvo::test::ProcessorFixture
{
protected:
    // Sends `input` through the chain's road with identity stages, in blocks whose sizes cycle through `blocks`.
    std::vector<float> runRoad (const std::vector<float>& input, const std::vector<int>& blocks, PieceLog& log)
    {
        std::vector<float> out (input);
        juce::MidiBuffer midi;
        size_t position = 0;
        for (size_t b = 0; position < out.size(); ++b)
        {
            const int n = (int) std::min<size_t> ((size_t) blocks[b % blocks.size()], out.size() - position);
            processor->engineChain.processHostBlock (out.data() + position, n, midi, PieceLog::identity, &log);
            position += (size_t) n;
        }
        return out;
    }

    // After the reported latency the output is the input, delayed by exactly that many samples, and a
    // fitted sine leaves nothing worth hearing: no sample was dropped, repeated or zeroed at block ends.
    void expectDelayedSine (const std::vector<float>& input, const std::vector<float>& out, double rate, double limitDb)
    {
        // The identity stages add no delay of their own: the converters' is all there is. The processor
        // reports it together with the real stages' delay.
        const int latency = processor->engineChain.conversionLatency;
        ASSERT_EQ (processor->getLatencySamples(), processor->engineChain.getLatencySamples());
        const size_t start = (size_t) latency + 600; // past the ringing of the sudden start
        ASSERT_LT (start + 2000, out.size());
        const size_t length = out.size() - start;

        EXPECT_LT (sineFitResidualDb (out, start, length, 1000.0 / rate), limitDb);

        double worst = 0.0;
        for (size_t i = start; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - input[i - (size_t) latency]));
        EXPECT_LT (20.0 * std::log10 (worst / 0.5 + 1.0e-30), limitDb) << "not delayed by exactly " << latency;

        for (size_t i = 0; i + 1 < (size_t) latency; ++i)
            ASSERT_EQ (out[i], 0.0f) << "sample " << i << " comes before the reported latency";

        EXPECT_EQ (processor->engineChain.convertedOutput.getShortfalls(), 0);
    }
};

struct RoadCase
{
    double rate;
    int block;
};

class SineThroughRoadTest : public ConversionRoadTest, public ::testing::WithParamInterface<RoadCase>
{
};
} // namespace

TEST_P (SineThroughRoadTest, ComesOutContinuousAfterTheReportedLatency)
{
    const auto c = GetParam();
    prepare (c.rate, c.block);
    ASSERT_TRUE (processor->engineChain.convertsRate());
    ASSERT_GT (processor->engineChain.conversionLatency, 0);

    const size_t length = (size_t) std::max (4 * c.block, 12000) + (size_t) processor->engineChain.conversionLatency + 600;
    const auto input = sine (1000.0, c.rate, length);
    PieceLog log;
    const auto out = runRoad (input, { c.block }, log);

    expectDelayedSine (input, out, c.rate, -110.0);
    EXPECT_LE (log.longest, processor->engineChain.stageBlockSize);
    EXPECT_NEAR ((double) log.total, (double) length * 48000.0 / c.rate, 200.0);
}

static std::vector<RoadCase> roadCases()
{
    std::vector<RoadCase> cases;
    for (double rate : { 44100.0, 88200.0, 96000.0, 192000.0, 44101.0 })
        for (int block : { 1, 2, 3, 5, 16, 31, 64, 127, 128, 441, 480, 512, 997, 1024, 2048, 4095, 4096 })
            cases.push_back ({ rate, block });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, SineThroughRoadTest, ::testing::ValuesIn (roadCases()),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block);
                          });

// Hosts change block sizes from call to call and sometimes send more than they announced.
TEST_F (ConversionRoadTest, BlocksOfChangingAndUnannouncedSizes)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        processor = std::make_unique<ZarvoAudioProcessor>();
        prepare (rate, 512);
        const auto input = sine (1000.0, rate, 60000);
        PieceLog log;
        const auto out = runRoad (input, { 512, 1, 700, 4096, 13, 2000, 511, 9000 }, log);
        expectDelayedSine (input, out, rate, -110.0);
        EXPECT_LE (log.longest, processor->engineChain.stageBlockSize);
    }
}

// Just above 48000 Hz nothing is converted, and a block can be longer than the stages were prepared for:
// they get it in pieces, and the samples pass untouched with no delay.
TEST_F (ConversionRoadTest, UnconvertedRatesPassInPiecesOfTheInternalBlock)
{
    for (double rate : { 48000.0, 48047.0 })
    {
        SCOPED_TRACE (rate);
        processor = std::make_unique<ZarvoAudioProcessor>();
        prepare (rate, 4096);
        EXPECT_FALSE (processor->engineChain.convertsRate());
        EXPECT_EQ (processor->engineChain.conversionLatency, 0);

        const auto input = sine (1000.0, rate, 30000);
        PieceLog log;
        const auto out = runRoad (input, { 4096, 4100, 17, 10000 }, log);
        EXPECT_EQ (out, input);
        EXPECT_LE (log.longest, processor->engineChain.stageBlockSize);
        EXPECT_EQ (log.total, (long) input.size());
    }
}

// 44101 Hz has no fixed-ratio conversion to 48000 Hz; the variable-ratio converter takes over, says so
// once, and the road still delivers the sine with a constant delay.
TEST_F (ConversionRoadTest, RateWithoutFixedRatioFallsBackToVariableRatio)
{
    zarvo::test::logger().clear();
    prepare (44101.0, 512);
    EXPECT_EQ (processor->engineChain.upConverter->getMode(), StrippedSampler::Mode::variableRatio);
    EXPECT_EQ (processor->engineChain.downConverter->getMode(), StrippedSampler::Mode::variableRatio);
    ASSERT_EQ (zarvo::test::logger().countStartingWith ("WARNING: "), 1);
    EXPECT_TRUE (zarvo::test::logger().lines()[0].contains ("44101")) << zarvo::test::logger().lines()[0];

    const auto input = sine (1000.0, 44101.0, 40000);
    PieceLog log;
    const auto out = runRoad (input, { 512, 100, 4096, 3 }, log);
    expectDelayedSine (input, out, 44101.0, -110.0);

    // Preparing again with the same settings starts new converters and says nothing more.
    zarvo::test::logger().clear();
    prepare (44101.0, 512);
    EXPECT_EQ (zarvo::test::logger().countStartingWith ("WARNING: "), 0);
}

TEST_F (ConversionRoadTest, FixedRatioRatesSayNothing)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        processor = std::make_unique<ZarvoAudioProcessor>();
        zarvo::test::logger().clear();
        prepare (rate, 256);
        EXPECT_EQ (processor->engineChain.upConverter->getMode(), StrippedSampler::Mode::fixedRatio) << rate;
        EXPECT_EQ (processor->engineChain.downConverter->getMode(), StrippedSampler::Mode::fixedRatio) << rate;
        EXPECT_EQ (zarvo::test::logger().countStartingWith ("WARNING: "), 0) << rate;
    }
}

// The whole processor at 44101 Hz: after the start mute, audio comes out on both channels.
TEST_F (ConversionRoadTest, ProcessorAt44101PassesAudio)
{
    prepare (44101.0, 512);
    const auto input = sine (1000.0, 44101.0, 44101);
    for (int channel : { 0, 1 })
    {
        processor = std::make_unique<ZarvoAudioProcessor>();
        prepare (44101.0, 512);
        const auto out = run (input, 512, 2, channel);
        double energy = 0.0;
        const size_t start = 20000;
        for (size_t i = start; i < out.size(); ++i)
            energy += (double) out[i] * out[i];
        const double rms = std::sqrt (energy / (double) (out.size() - start));
        EXPECT_GT (rms, 0.01) << "channel " << channel;
    }
}

// Rates no converter accepts at all leave the output silent and say so once.
TEST_F (ConversionRoadTest, UnconvertibleRatesAreSilentAndReported)
{
    for (double rate : { 700.0, 4000000.0 })
    {
        SCOPED_TRACE (rate);
        processor = std::make_unique<ZarvoAudioProcessor>();
        zarvo::test::logger().clear();
        prepare (rate, 256);
        EXPECT_FALSE (processor->engineChain.upConverter->isActive() && processor->engineChain.downConverter->isActive());
        EXPECT_EQ (zarvo::test::logger().countStartingWith ("WARNING: "), 1);
        EXPECT_EQ (processor->engineChain.conversionLatency, 0);

        PieceLog log;
        const auto out = runRoad (std::vector<float> (1000, 0.5f), { 256 }, log);
        EXPECT_EQ (out, std::vector<float> (1000, 0.0f));
    }
}

// Aligned converters: output sample k lies at input time k * in / out, and the lead-in produces nothing.
TEST (StrippedSamplerTest, AlignedOutputFollowsTheInputTimeline)
{
    for (const auto& rates : { std::pair { 44100, 48000 }, std::pair { 48000, 44100 }, std::pair { 44101, 48000 },
                               std::pair { 48000, 192000 }, std::pair { 96000, 48000 } })
    {
        StrippedSampler sampler;
        ASSERT_TRUE (sampler.setup (rates.first, rates.second) != StrippedSampler::Mode::inactive);
        sampler.alignToFirstInput();

        const double f = 1000.0;
        const auto in = sine (f, rates.first, 8000, 1.0f);
        std::vector<float> out (40000, 0.0f);
        sampler.inp_data = const_cast<float*> (in.data());
        sampler.inp_count = (unsigned int) in.size();
        sampler.out_data = out.data();
        sampler.out_count = (unsigned int) out.size();
        sampler.process();
        const size_t produced = out.size() - sampler.out_count;
        EXPECT_EQ (sampler.inp_count, 0u);

        double worst = 0.0;
        for (size_t k = 200; k < produced; ++k)
        {
            const double t = (double) k / rates.second;
            worst = std::max (worst, std::abs (out[k] - std::sin (2.0 * juce::MathConstants<double>::pi * f * t)));
        }
        EXPECT_LT (worst, 1.0e-5) << rates.first << " -> " << rates.second;
    }
}

TEST (StrippedSamplerTest, InactiveConverterTouchesNothing)
{
    StrippedSampler sampler;
    EXPECT_EQ (sampler.getMode(), StrippedSampler::Mode::inactive);
    EXPECT_EQ (sampler.setup (48000, 700), StrippedSampler::Mode::inactive);
    float in[4] { 1, 2, 3, 4 }, out[4] {};
    sampler.inp_data = in;
    sampler.inp_count = 4;
    sampler.out_data = out;
    sampler.out_count = 4;
    sampler.process();
    EXPECT_EQ (sampler.inp_count, 4u);
    EXPECT_EQ (sampler.out_count, 4u);
    EXPECT_EQ (out[0], 0.0f);
}
