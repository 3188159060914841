#include "engine/convolution/PartitionedConvolution.h"

#include "support/AllocationCounter.h"
#include "support/ResponseMeasure.h"
#include "support/TestEnvironment.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace zarvo::test;

namespace
{
using Conv = PartitionedConvolution;

// One mono block over `length` samples at `channel`, processed in place.
void processInPlace (Conv& c, float* channel, size_t length)
{
    juce::dsp::AudioBlock<float> block (&channel, 1, length);
    c.process (juce::dsp::ProcessContextReplacing<float> (block));
}

std::vector<float> decayingNoise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> values ((size_t) length);
    for (int i = 0; i < length; ++i)
        values[(size_t) i] = uniform (generator) * std::exp (-5.0f * (float) i / (float) length);
    return values;
}

// Runs `input` through `process` in calls of `block` samples, in place, and returns the output.
template <class Process>
std::vector<float> runInBlocks (std::vector<float> signal, int block, Process&& process)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        float* channel = signal.data() + start;
        juce::dsp::AudioBlock<float> piece (&channel, 1, std::min<size_t> ((size_t) block, signal.size() - start));
        process (piece);
    }
    return signal;
}

// Holds the loader's thread at this point of its queue until released (at the latest when the gate goes).
class LoaderGate
{
public:
    explicit LoaderGate (ConvolutionLoader& loader)
    {
        ConvolutionLoader::Command wait = [event = event] { event->wait(); };
        EXPECT_TRUE (loader.push (wait));
    }
    ~LoaderGate() { release(); }
    void release() { event->signal(); }

private:
    std::shared_ptr<juce::WaitableEvent> event = std::make_shared<juce::WaitableEvent> (true);
};

class PartitionedConvolutionTest : public ::testing::Test
{
protected:
    const juce::MemoryBlock& wav (const std::vector<float>& samples, double rate)
    {
        stored.push_back (std::make_unique<juce::MemoryBlock> (makeWav (samples, rate, 24)));
        return *stored.back();
    }

    ConvolutionLoader loader;
    std::vector<std::unique_ptr<juce::MemoryBlock>> stored;
};
} // namespace

// The responses the system plays (a cabinet's 9600 samples at 48 kHz, an EQ band's 7680 at 192 kHz converted
// to 48 kHz, normalised or not): the output is what the framework convolution gives for the same request, to
// float rounding, in blocks of any size up to the prepared one and beyond it.
TEST_F (PartitionedConvolutionTest, SoundsAsTheFrameworkConvolutionDoes)
{
    struct Case
    {
        int length;
        double rate;
        Conv::Normalise normalise;
    };
    const Case cases[] = { { 9600, 48000.0, Conv::Normalise::yes }, { 7680, 192000.0, Conv::Normalise::yes },
                           { 48, 48000.0, Conv::Normalise::no }, { 1920, 96000.0, Conv::Normalise::no } };
    const auto input = decayingNoise (30000, 3u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto& bytes = wav (decayingNoise (c.length, (unsigned) c.length), c.rate);

        juce::dsp::Convolution framework;
        framework.loadImpulseResponse (bytes.getData(), bytes.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, c.normalise);
        framework.prepare ({ 48000.0, 256, 1 });
        ASSERT_GT (framework.getCurrentIRSize(), 1);
        const auto expected = runInBlocks (input, 256, [&] (juce::dsp::AudioBlock<float> b) {
            framework.process (juce::dsp::ProcessContextReplacing<float> (b));
        });

        for (const int block : { 256, 1, 100, 2000 })
        {
            Conv ours (&loader);
            ours.loadImpulseResponse (bytes.getData(), bytes.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, c.normalise);
            ours.prepare ({ 48000.0, 256, 1 });
            EXPECT_EQ (ours.getCurrentIRSize(), framework.getCurrentIRSize());
            const auto out = runInBlocks (input, block, [&] (juce::dsp::AudioBlock<float> b) {
                ours.process (juce::dsp::ProcessContextReplacing<float> (b));
            });
            EXPECT_LT (errorDb (out, std::vector<double> (expected.begin(), expected.end())), -110.0) << block;
        }
    }
}

// Before preparation the input passes untouched; prepared without a response, the convolution is a unit
// impulse (length 1); out of place, the input is left as it was.
TEST_F (PartitionedConvolutionTest, PassesThroughUntilAResponseArrives)
{
    const auto input = decayingNoise (1000, 4u);
    Conv c (&loader);
    EXPECT_EQ (runInBlocks (input, 128, [&] (juce::dsp::AudioBlock<float> b) {
                   c.process (juce::dsp::ProcessContextReplacing<float> (b));
               }),
               input);

    c.prepare ({ 48000.0, 128, 1 });
    EXPECT_EQ (c.getCurrentIRSize(), 1);
    std::vector<float> out (input.size());
    const float* in = input.data();
    float* o = out.data();
    juce::dsp::AudioBlock<float> outBlock (&o, 1, out.size());
    c.process (juce::dsp::ProcessContextNonReplacing<float> (juce::dsp::AudioBlock<const float> (&in, 1, input.size()), outBlock));
    EXPECT_EQ (out, input);
}

// A response requested while audio runs: the loader builds it, the next call swaps it in and crossfades
// linearly from the old response to the new one over 50 ms (the new one starting from silence), then plays
// the new one alone. Nothing of it allocates or frees on the audio thread.
TEST_F (PartitionedConvolutionTest, ANewResponseCrossfadesInOverFiftyMilliseconds)
{
    const auto first = decayingNoise (3000, 5u), second = decayingNoise (500, 6u);
    const auto& firstWav = wav (first, 48000.0);
    const auto& secondWav = wav (second, 48000.0);
    const auto input = decayingNoise (64 * 190, 7u);
    constexpr int block = 64, switchAt = 1024, fade = 2400;

    Conv c (&loader);
    c.loadImpulseResponse (firstWav.getData(), firstWav.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, Conv::Normalise::no);
    c.prepare ({ 48000.0, block, 1 });

    std::vector<float> out;
    long allocations = 0;
    for (int start = 0; start < (int) input.size(); start += block)
    {
        if (start == switchAt)
        {
            c.loadImpulseResponse (secondWav.getData(), secondWav.getSize(), Conv::Stereo::no, Conv::Trim::no, 0,
                                   Conv::Normalise::no);
            loader.runWaitingCommands(); // what the loader thread does meanwhile
        }
        std::vector<float> piece (input.begin() + start, input.begin() + start + block);
        float* channel = piece.data();
        if (AllocationCounter::isAvailable())
            AllocationCounter::arm();
        processInPlace (c, channel, (size_t) block);
        if (AllocationCounter::isAvailable())
        {
            AllocationCounter::disarm();
            allocations += AllocationCounter::allocations() + AllocationCounter::frees();
        }
        out.insert (out.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (c.getCurrentIRSize(), 500);

    // The two responses as plain convolutions: the old one over the whole input, the new one from the switch.
    NonUniformConvolver oldResponse (first.data(), (int) first.size()), newResponse (second.data(), (int) second.size());
    std::vector<float> oldOut (input.size()), newOut (input.size(), 0.0f);
    oldResponse.process (input.data(), oldOut.data(), (int) input.size());
    newResponse.process (input.data() + switchAt, newOut.data() + switchAt, (int) input.size() - switchAt);

    for (int i = 0; i < (int) input.size(); ++i)
    {
        const float outgoing = i < switchAt ? 1.0f : (float) std::max (0, fade - (i - switchAt + 1)) / (float) fade;
        const float expected = oldOut[(size_t) i] * outgoing + newOut[(size_t) i] * (1.0f - outgoing);
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-5f) << i;
    }
}

// A reset drops the tail: the next block sounds as from silence.
TEST_F (PartitionedConvolutionTest, ResetDropsTheTail)
{
    const auto response = decayingNoise (4000, 8u);
    const auto& bytes = wav (response, 48000.0);
    Conv c (&loader);
    c.loadImpulseResponse (bytes.getData(), bytes.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, Conv::Normalise::no);
    c.prepare ({ 48000.0, 512, 1 });

    const auto input = decayingNoise (3000, 9u);
    runInBlocks (input, 512, [&] (juce::dsp::AudioBlock<float> b) { c.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    c.reset();
    std::vector<float> silence (6000, 0.0f);
    const auto tail = runInBlocks (silence, 512, [&] (juce::dsp::AudioBlock<float> b) {
        c.process (juce::dsp::ProcessContextReplacing<float> (b));
    });
    EXPECT_EQ (tail, silence);
}

// A request whose convolution is gone by the time the loader reaches it does nothing.
TEST_F (PartitionedConvolutionTest, ARequestOutlivingItsConvolutionIsDropped)
{
    const auto& bytes = wav (decayingNoise (2000, 10u), 48000.0);
    {
        Conv c (&loader);
        c.prepare ({ 48000.0, 256, 1 });
        c.loadImpulseResponse (bytes.getData(), bytes.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, Conv::Normalise::yes);
    }
    loader.runWaitingCommands();
    SUCCEED();
}

// The audio thread requests responses and processes while the loader's own thread builds them; every request
// ends in the newest response.
TEST_F (PartitionedConvolutionTest, CrossThreadLoadsWhileAudioRuns)
{
    std::vector<const juce::MemoryBlock*> responses;
    for (int length : { 700, 9600, 64, 3000 })
        responses.push_back (&wav (decayingNoise (length, (unsigned) length), 48000.0));

    Conv c (&loader);
    c.prepare ({ 48000.0, 128, 1 });
    std::thread audio ([&] {
        std::vector<float> samples (128, 0.1f);
        float* channel = samples.data();
        for (int b = 0; b < 4000; ++b)
        {
            if (b % 300 == 0)
            {
                const auto* bytes = responses[(size_t) (b / 300) % responses.size()];
                c.loadImpulseResponse (bytes->getData(), bytes->getSize(), Conv::Stereo::no, Conv::Trim::no, 0,
                                       Conv::Normalise::yes);
            }
            processInPlace (c, channel, samples.size());
            if (b % 50 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    audio.join();

    // The last request (block 3900: the response at index 13 % 4) arrives at the latest after the loader's
    // next look and one more call.
    std::vector<float> samples (128, 0.0f);
    float* channel = samples.data();
    for (int attempt = 0; attempt < 200 && c.getCurrentIRSize() != 9600; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        processInPlace (c, channel, samples.size());
    }
    EXPECT_EQ (c.getCurrentIRSize(), 9600);
}

// Which request plays, told without the responses' lengths (the three here are equally long): a request is
// current only once the loader has built its response and the audio thread has swapped it in, and in place
// only once the crossfade to it has ended; an older request's crossfade ending after a newer request was made
// does not report the newer one in place.
TEST_F (PartitionedConvolutionTest, CrossThreadTellsWhichRequestPlaysAndWhenItsCrossfadeEnds)
{
    constexpr int block = 64, fade = 2400;
    const auto& first = wav (delta (64, 3, 0.5f), 48000.0);
    const auto& second = wav (delta (64, 20, 0.5f), 48000.0);
    const auto& third = wav (delta (64, 40, 0.5f), 48000.0);
    const auto load = [] (Conv& c, const juce::MemoryBlock& bytes) {
        return c.loadImpulseResponse (bytes.getData(), bytes.getSize(), Conv::Stereo::no, Conv::Trim::no, 0, Conv::Normalise::no);
    };

    Conv c (&loader);
    EXPECT_TRUE (c.isSettledOn (0)); // the pass-through
    const auto a = load (c, first);
    EXPECT_FALSE (c.isSettledOn (a));
    c.prepare ({ 48000.0, block, 1 });
    EXPECT_EQ (c.getPlaying().request, a);
    EXPECT_FALSE (c.getPlaying().crossfading);
    EXPECT_TRUE (c.isSettledOn (a));

    std::vector<float> samples (block);
    const auto play = [&] {
        std::fill (samples.begin(), samples.end(), 0.0f);
        samples[0] = 1.0f;
        processInPlace (c, samples.data(), samples.size());
        return c.getPlaying();
    };

    // The loader is held before the second request and again before the third.
    LoaderGate beforeSecond (loader);
    const auto b = load (c, second);
    LoaderGate beforeThird (loader);
    const auto d = load (c, third);
    EXPECT_EQ (b, a + 1);
    EXPECT_EQ (d, b + 1);

    // Nothing built yet: the first response plays on, alone.
    for (int i = 0; i < 60; ++i)
    {
        const auto now = play();
        ASSERT_EQ (now.request, a);
        ASSERT_FALSE (now.crossfading);
        ASSERT_FALSE (c.isSettledOn (b));
        ASSERT_EQ (samples[3], 0.5f);
    }

    // The second response is built and swapped in, and crossfades while the third request waits.
    beforeSecond.release();
    int attempts = 0;
    while (play().request == a && ++attempts < 2000)
        juce::Thread::sleep (1);
    ASSERT_EQ (c.getPlaying().request, b);
    int crossfaded = block;
    while (c.getPlaying().crossfading && crossfaded < 10 * fade)
    {
        EXPECT_FALSE (c.isSettledOn (b));
        play();
        crossfaded += block;
    }
    EXPECT_GE (crossfaded, fade);
    EXPECT_EQ (c.getPlaying().request, b);
    EXPECT_TRUE (c.isSettledOn (b));
    EXPECT_FALSE (c.isSettledOn (d));
    EXPECT_EQ (play().request, b);
    EXPECT_EQ (samples[20], 0.5f);
    EXPECT_FALSE (c.isSettledOn (d));

    // Then the third.
    beforeThird.release();
    attempts = 0;
    while (play().request == b && ++attempts < 2000)
    {
        ASSERT_FALSE (c.isSettledOn (d));
        juce::Thread::sleep (1);
    }
    ASSERT_EQ (c.getPlaying().request, d);
    crossfaded = block;
    while (! c.isSettledOn (d) && crossfaded < 10 * fade)
    {
        play();
        crossfaded += block;
    }
    EXPECT_GE (crossfaded, fade);
    EXPECT_TRUE (c.isSettledOn (b)); // a later request is in place
    play();
    for (int i = 0; i < block; ++i)
        ASSERT_EQ (samples[(size_t) i], i == 40 ? 0.5f : 0.0f) << i;

    // A reset ends a crossfade at once; preparation builds the newest response, settled.
    const auto e = load (c, first);
    attempts = 0;
    while (play().request != e && ++attempts < 2000)
        juce::Thread::sleep (1);
    ASSERT_TRUE (c.getPlaying().crossfading);
    c.reset();
    EXPECT_TRUE (c.isSettledOn (e));
    const auto f = load (c, second);
    c.prepare ({ 48000.0, block, 1 });
    EXPECT_TRUE (c.isSettledOn (f));
    EXPECT_EQ (c.getPlaying().request, f);
}
