#include "engine/convolution/DryConvolutionMixer.h"

#include "engine/cabinet/ImpulseResponseLookup.h"
#include "engine/convolution/NonUniformConvolver.h"
#include "engine/graph/NodeTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/BlockCuts.h"
#include "support/ProcessorFixture.h"
#include "support/ResponseMeasure.h"
#include "support/WavFixtures.h"

#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
// The first channel of a WAV file in memory, every sample, as the framework's reader gives it.
std::vector<float> firstChannel (const void* data, int size)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return { samples.getReadPointer (0), samples.getReadPointer (0) + samples.getNumSamples() };
}

// A decaying random response of `length` taps.
std::vector<float> responseOf (int length, int seed)
{
    auto h = noise (length, seed);
    for (int i = 0; i < length; ++i)
        h[(size_t) i] *= std::exp (-0.05f * (float) i);
    return h;
}

class DryConvolutionMixerTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // A 48-sample response like the built-in distance and angle ones: half level, three samples late.
        response = makeWav (delta (48, 3, 0.5f), 48000.0, 24);
        mixer.attachParameters (&processor->parameterTree);
        mixer.setImpulseResponse (response.getData(), (int) response.getSize(), &wet);
    }

    std::vector<float> run (const std::vector<float>& input, int block)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (1, block);
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            buffer.copyFrom (0, 0, input.data() + start, n);
            mixer.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return out;
    }

    // Feeds silence until the framework convolution has swapped in a response of `size` samples, then drops
    // the tail and any fade between responses.
    static void settle (ZarvoConvolution& convolution, int size)
    {
        juce::AudioBuffer<float> silence (1, 32);
        for (int attempt = 0; attempt < 400 && convolution.getCurrentIRSize() != size; ++attempt)
        {
            silence.clear();
            convolution.process (juce::dsp::AudioBlock<float> (silence));
            juce::Thread::sleep (2);
        }
        ASSERT_EQ (convolution.getCurrentIRSize(), size);
        convolution.reset();
    }

    static std::vector<float> ramp (int n)
    {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = std::sin (0.01f * (float) i * (float) i) * 0.5f;
        return x;
    }

    juce::MemoryBlock response;
    std::atomic<float> wet { 0.0f };
    DryConvolutionMixer mixer;
};
} // namespace

TEST_F (DryConvolutionMixerTest, LoadsTheWholeResponseOfItsRealSizeOnTheSharedQueue)
{
    ASSERT_NE (mixer.convolution, nullptr);
    // The framework writes this file with a longer header than the built-in ones: a fixed byte count would
    // cut its last samples off.
    EXPECT_GT (response.getSize(), (size_t) 224);
    mixer.prepare ({ 48000.0, 513, 1 });
    EXPECT_EQ (mixer.convolution->getCurrentIRSize(), 48);
}

TEST_F (DryConvolutionMixerTest, WeightZeroIsIdentityAndOneIsTheConvolution)
{
    const auto x = ramp (4000);
    const struct { float wet; float dryShare; float wetShare; } cases[] = {
        { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f }, { 0.25f, 0.75f, 0.25f },
        { -0.3f, 1.0f, 0.0f }, { 1.7f, 0.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        wet = c.wet;
        mixer.prepare ({ 48000.0, 513, 1 });
        mixer.convolution->reset();
        const auto y = run (x, 300);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float convolved = i >= 3 ? 0.5f * x[i - 3] : 0.0f;
            ASSERT_NEAR (y[i], c.dryShare * x[i] + c.wetShare * convolved, 1e-5f) << "wet " << c.wet << " at " << i;
        }
    }
}

TEST_F (DryConvolutionMixerTest, AMovedParameterIsFollowedWithinFiftyMilliseconds)
{
    wet = 0.0f;
    mixer.prepare ({ 48000.0, 480, 1 });
    const auto x = ramp (48000);
    run (std::vector<float> (x.begin(), x.begin() + 4800), 480);

    wet = 1.0f;
    const auto y = run (x, 480);
    for (size_t i = 2400 + 480; i < x.size(); ++i)
        ASSERT_NEAR (y[i], 0.5f * x[i - 3], 1e-5f) << i;
}

// No response, or bytes that do not read as audio (the convolution then plays a unit impulse), at any share.
TEST_F (DryConvolutionMixerTest, WithoutAResponseTheBlockPassesUnchanged)
{
    const char garbage[] = "RIFF, but not really a wave file at all";
    const struct
    {
        const char* what;
        const void* data;
        int size;
    } cases[] = {
        { "no data", nullptr, 100 },
        { "no bytes", garbage, 0 },
        { "not audio", garbage, (int) sizeof (garbage) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (float share : { 1.0f, 0.5f })
        {
            wet = share;
            DryConvolutionMixer empty;
            empty.attachParameters (&processor->parameterTree);
            empty.setImpulseResponse (c.data, c.size, &wet);
            empty.prepare ({ 48000.0, 64, 1 });
            juce::AudioBuffer<float> buffer (1, 64);
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, (float) i);
            empty.process (juce::dsp::AudioBlock<float> (buffer));
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ (buffer.getSample (0, i), (float) i);
        }
    }
}

// The distance and angle responses of the cabinet, at the three ends of the proportion: against a plain
// double-precision convolution, and against the framework convolution that played them before, over blocks
// of odd and changing sizes.
TEST_F (DryConvolutionMixerTest, TheBuiltInResponsesPlayAsTheFrameworkConvolutionPlaysThem)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 128, 1 };
    const std::vector<int> sizes = { 128, 7, 100, 1, 64, 33, 127 };
    const auto x = noise (24000);

    for (const char* name : { "e_ta_wav", "k_u_l_wav" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = findEmbeddedImpulseResponse (name, size);
        ASSERT_NE (data, nullptr);
        const auto h = firstChannel (data, size);
        ASSERT_EQ (h.size(), 48u);
        const auto convolved = convolveExactly (x, h);

        DryConvolutionMixer builtIn;
        builtIn.attachParameters (&processor->parameterTree);
        builtIn.setImpulseResponse (data, size, &wet);

        // The way the block played them before: the framework convolution, without normalisation.
        ZarvoConvolution framework (findConvolutionQueue (&processor->parameterTree));
        framework.setPendingChange (data, size, false);
        framework.prepare (spec);
        settle (framework, 48);
        const auto before = runInBlocks (x, sizes, [&] (auto block) { framework.process (block); });

        for (float share : { 1.0f, 0.5f, 0.0f })
        {
            SCOPED_TRACE (share);
            wet = share;
            builtIn.prepare (spec);
            const auto y = runInBlocks (x, sizes, [&] (auto block) { builtIn.process (block); });
            if (share == 0.0f)
            {
                EXPECT_TRUE (bitIdentical (y, x));
                continue;
            }

            std::vector<double> expected (x.size()), old (x.size());
            for (size_t i = 0; i < x.size(); ++i)
            {
                expected[i] = share * convolved[i] + (1.0 - share) * (double) x[i];
                old[i] = share * (double) before[i] + (1.0 - share) * (double) x[i];
            }
            const double error = errorDb (y, expected);
            const double fromOld = errorDb (y, old);
            const double oldError = errorDb (old, expected);
            std::cout << "[ measured ] " << name << " at " << share << ": " << error << " dB from the exact convolution, "
                      << fromOld << " dB from the framework's output (which is " << oldError << " dB from it)\n";
            EXPECT_LT (error, -120.0);
            EXPECT_LT (fromOld, -120.0);
        }
    }
}

// A response of another rate plays converted to the prepared one, and a response longer than the convolution
// engine's direct head plays partly in the frequency domain: either way as the convolution plays it alone.
TEST_F (DryConvolutionMixerTest, OtherRatesAndLongResponsesPlayThroughTheFrameworkConvolution)
{
    const struct
    {
        const char* what;
        double fileRate, preparedRate;
        int length, framedLength;
    } cases[] = {
        { "48 kHz response at 44.1 kHz", 48000.0, 44100.0, 48, 44 },
        { "44.1 kHz response at 48 kHz", 44100.0, 48000.0, 48, 52 },
        { "48 kHz response at 96 kHz", 48000.0, 96000.0, 48, 96 },
        { "a response one tap longer than the direct head", 48000.0, 48000.0, NonUniformConvolver::headLength + 1,
          NonUniformConvolver::headLength + 1 },
    };
    wet = 1.0f;
    const auto x = noise (6000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto h = delta (c.length, 3, 0.5f);
        h.back() = 0.25f;
        const auto wav = makeWav (h, c.fileRate, 24);
        const juce::dsp::ProcessSpec spec { c.preparedRate, 96, 1 };

        DryConvolutionMixer other;
        other.attachParameters (&processor->parameterTree);
        other.setImpulseResponse (wav.getData(), (int) wav.getSize(), &wet);
        other.prepare (spec);
        settle (*other.convolution, c.framedLength);

        ZarvoConvolution framework (findConvolutionQueue (&processor->parameterTree));
        framework.setPendingChange (wav.getData(), (int) wav.getSize(), false);
        framework.prepare (spec);
        settle (framework, c.framedLength);

        const std::vector<int> sizes = { 96, 5, 61 };
        const auto y = runInBlocks (x, sizes, [&] (auto block) { other.process (block); });
        EXPECT_TRUE (bitIdentical (y, runInBlocks (x, sizes, [&] (auto block) { framework.process (block); })));
    }
}

TEST_F (DryConvolutionMixerTest, ResetDropsTheTail)
{
    wet = 1.0f;
    mixer.prepare ({ 48000.0, 64, 1 });

    // The impulse's echo is due three samples later, in the next block.
    auto y = runInBlocks (delta (2, 0), { 2 }, [&] (auto block) { mixer.process (block); });
    mixer.reset();
    for (float v : runInBlocks (std::vector<float> (64, 0.0f), { 64 }, [&] (auto block) { mixer.process (block); }))
        ASSERT_EQ (v, 0.0f);

    // Without the reset the echo comes.
    runInBlocks (delta (2, 0), { 2 }, [&] (auto block) { mixer.process (block); });
    y = runInBlocks (std::vector<float> (4, 0.0f), { 4 }, [&] (auto block) { mixer.process (block); });
    EXPECT_EQ (y[1], 0.5f);
}

// New responses set on the message thread while audio runs are loaded on the shared queue and crossfaded in
// by the convolution; the audio thread neither allocates nor frees to take them.
TEST_F (DryConvolutionMixerTest, CrossThreadANewResponseIsTakenWithoutAllocating)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    const int delays[] = { 2, 9, 30, 47 };
    std::vector<juce::MemoryBlock> responses;
    for (int d : delays)
        responses.push_back (makeWav (delta (48, d, 0.5f), 48000.0, 24));

    wet = 1.0f;
    mixer.prepare ({ 48000.0, 64, 1 });
    juce::AudioBuffer<float> buffer (1, 64);
    const auto processCounted = [&] (long& allocations, long& frees) {
        AllocationCounter::arm();
        mixer.process (juce::dsp::AudioBlock<float> (buffer));
        AllocationCounter::disarm();
        allocations += AllocationCounter::allocations();
        frees += AllocationCounter::frees();
    };

    long allocations = 0, frees = 0;
    for (int round = 0; round < 8; ++round)
    {
        const auto& response = responses[(size_t) round % responses.size()];
        mixer.setImpulseResponse (response.getData(), (int) response.getSize(), &wet);
        for (int b = 0; b < 4000 && (b == 0 || ! mixer.convolution->isResponseInPlace()); ++b)
        {
            buffer.clear();
            processCounted (allocations, frees);
            juce::Thread::sleep (b % 8 == 0 ? 1 : 0); // the loader thread gets its turn
        }
        ASSERT_TRUE (mixer.convolution->isResponseInPlace()) << "round " << round;

        // The previous response's tail out of the way, then an impulse.
        mixer.reset();
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        processCounted (allocations, frees);

        const int delay = delays[(size_t) round % std::size (delays)];
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (0, i), i == delay ? 0.5f : 0.0f) << "round " << round << " at " << i;
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

// Responses of up to a few dozen taps, as the cabinet's distance and angle ones (a float file, whose taps
// are exact, and a 16-bit stereo one, of which the first channel plays), over blocks of odd and changing
// sizes: the output is the plain double-precision convolution to float rounding, the same to the bit however
// the signal is cut into blocks and after a reset as from a fresh mixer, and the audio thread neither
// allocates nor frees.
TEST_F (DryConvolutionMixerTest, EqualsThePlainConvolutionWhateverTheBlocks)
{
    wet = 1.0f;
    const auto input = noise (20000, 3);
    const std::vector<std::vector<int>> cuts = { { 128 }, { 1 }, { 7, 13, 128, 3, 100 }, { 300, 5 }, { 17, 255, 64 } };
    std::vector<std::pair<std::string, juce::MemoryBlock>> files;
    for (int length : { 1, 2, 3, 5, 16, 47, 48, NonUniformConvolver::headLength })
        files.push_back ({ std::to_string (length) + " taps", makeWav (responseOf (length, length), 48000.0, 32) });
    files.push_back ({ "48 taps, 16-bit stereo", makeWav (responseOf (48, 99), 48000.0, 16, 2) });

    long allocations = 0, frees = 0;
    for (const auto& [what, wav] : files)
    {
        SCOPED_TRACE (what);
        const auto h = firstChannel (wav.getData(), (int) wav.getSize());
        const auto reference = convolveExactly (input, h);

        DryConvolutionMixer fir;
        fir.attachParameters (&processor->parameterTree);
        fir.setImpulseResponse (wav.getData(), (int) wav.getSize(), &wet);
        fir.prepare ({ 48000.0, 512, 1 });

        std::vector<float> first;
        for (const auto& sizes : cuts)
        {
            fir.reset();
            const auto out = runInBlocks (input, sizes, [&] (juce::dsp::AudioBlock<float> block) {
                if (AllocationCounter::isAvailable())
                    AllocationCounter::arm();
                fir.process (block);
                if (AllocationCounter::isAvailable())
                {
                    AllocationCounter::disarm();
                    allocations += AllocationCounter::allocations();
                    frees += AllocationCounter::frees();
                }
            });
            const double error = errorDb (out, reference);
            EXPECT_LT (error, -120.0) << "first block " << sizes[0];
            if (first.empty())
            {
                first = out;
                std::cout << "[ measured ] " << what << ": error " << error << " dB\n";
            }
            else
            {
                EXPECT_TRUE (bitIdentical (out, first)) << "first block " << sizes[0];
            }
        }
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

// Prepared for two channels, each channel is the convolution of its own input.
TEST_F (DryConvolutionMixerTest, ChannelsStayApart)
{
    wet = 1.0f;
    const auto h = responseOf (48, 4);
    const auto wav = makeWav (h, 48000.0, 32);
    DryConvolutionMixer stereo;
    stereo.attachParameters (&processor->parameterTree);
    stereo.setImpulseResponse (wav.getData(), (int) wav.getSize(), &wet);
    stereo.prepare ({ 48000.0, 256, 2 });

    const auto a = noise (1000, 5), b = noise (1000, 6);
    auto left = a, right = b;
    for (size_t start = 0; start < a.size(); start += 200)
    {
        float* channels[] = { left.data() + start, right.data() + start };
        stereo.process (juce::dsp::AudioBlock<float> (channels, 2, 200));
    }
    EXPECT_LT (errorDb (left, convolveExactly (a, h)), -120.0);
    EXPECT_LT (errorDb (right, convolveExactly (b, h)), -120.0);
}
