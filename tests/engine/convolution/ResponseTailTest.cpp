#include "engine/convolution/PartitionedConvolution.h"
#include "engine/convolution/ResponseTail.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zarvo::test;

namespace
{
// A response whose amplitude falls by `dbPerSecond` from 1 (its energy from sample n on is then a known share
// of the whole), `seconds` long.
juce::AudioBuffer<float> fallingResponse (double rate, double seconds, double dbPerSecond)
{
    const int length = (int) std::lround (rate * seconds);
    juce::AudioBuffer<float> response (1, length);
    for (int n = 0; n < length; ++n)
        response.setSample (0, n, (float) std::pow (10.0, -dbPerSecond * n / rate / 20.0));
    return response;
}

// Where the rest of a falling response holds less than `belowDb` of the whole: its energy falls at the same rate
// in decibels as its amplitude, and the whole lacks what would have come after the end.
double expectedSeconds (double belowDb, double dbPerSecond, double seconds)
{
    const double share = std::pow (10.0, -belowDb / 10.0);
    const double missing = std::pow (10.0, -dbPerSecond * seconds / 10.0);
    return -10.0 * std::log10 (share * (1.0 - missing) + missing) / dbPerSecond;
}
} // namespace

// The steps of a response that falls steadily lie where its energy says, to the sample, at any rate; a step beyond
// the response's end is its length.
TEST (ResponseTail, StepsOfASteadilyFallingResponse)
{
    const struct
    {
        double rate, seconds, dbPerSecond;
    } cases[] = { { 48000.0, 0.2, 600.0 }, { 44100.0, 2.0, 60.0 }, { 96000.0, 0.01, 20000.0 }, { 48000.0, 1.0, 40.0 } };

    for (const auto& c : cases)
    {
        const auto tail = ResponseTail::of (fallingResponse (c.rate, c.seconds, c.dbPerSecond), c.rate);
        EXPECT_FLOAT_EQ (tail.length, (float) (std::lround (c.rate * c.seconds) / c.rate));
        EXPECT_EQ (tail.seconds[0], 0.0f);
        for (int k = 1; k < ResponseTail::numSteps; ++k)
            EXPECT_NEAR (tail.seconds[(size_t) k], expectedSeconds (k * 10.0, c.dbPerSecond, c.seconds), 1.5 / c.rate)
                << c.rate << " Hz, " << c.dbPerSecond << " dB/s, step " << k;

        // Between the steps the time is interpolated; beyond them it is the whole response.
        EXPECT_NEAR (tail.secondsFor (35.0), 0.5 * (tail.seconds[3] + tail.seconds[4]), 1.0e-6);
        EXPECT_EQ (tail.secondsFor (0.0), 0.0);
        EXPECT_EQ (tail.secondsFor (-20.0), 0.0);
        EXPECT_EQ (tail.secondsFor (400.0), (double) tail.length);
    }
}

// A response that stops short at full level sounds to its end at every level; silence sounds not at all; of two
// channels, the one that sounds longer counts.
TEST (ResponseTail, AbruptEndsSilenceAndChannels)
{
    juce::AudioBuffer<float> flat (1, 4800);
    for (int n = 0; n < flat.getNumSamples(); ++n)
        flat.setSample (0, n, n % 2 == 0 ? 0.5f : -0.5f);
    const auto flatTail = ResponseTail::of (flat, 48000.0);
    EXPECT_NEAR (flatTail.secondsFor (60.0), 0.1, 1.0 / 48000.0);
    // From sample 4321 on, less than a tenth of the energy is left.
    EXPECT_FLOAT_EQ (flatTail.seconds[1], 4321.0f / 48000.0f);

    juce::AudioBuffer<float> silent (1, 4800);
    silent.clear();
    const auto silentTail = ResponseTail::of (silent, 48000.0);
    for (int k = 0; k < ResponseTail::numSteps; ++k)
        EXPECT_EQ (silentTail.seconds[(size_t) k], 0.0f);

    const auto quick = fallingResponse (48000.0, 0.5, 400.0);
    const auto slow = fallingResponse (48000.0, 0.5, 200.0);
    juce::AudioBuffer<float> two (2, quick.getNumSamples());
    two.copyFrom (0, 0, quick, 0, 0, quick.getNumSamples());
    two.copyFrom (1, 0, slow, 0, 0, slow.getNumSamples());
    const auto both = ResponseTail::of (two, 48000.0);
    const auto slowTail = ResponseTail::of (slow, 48000.0);
    for (int k = 0; k < ResponseTail::numSteps; ++k)
        EXPECT_EQ (both.seconds[(size_t) k], slowTail.seconds[(size_t) k]);

    EXPECT_EQ (ResponseTail::of ({}, 48000.0).length, 0.0f);
    EXPECT_EQ (ResponseTail::of (flat, 0.0).length, 0.0f);
}

TEST (ResponseTail, AlternativesTakeTheLongerAndAChainAddsUp)
{
    const auto a = ResponseTail::of (fallingResponse (48000.0, 0.3, 300.0), 48000.0);
    const auto b = ResponseTail::of (fallingResponse (48000.0, 0.1, 2000.0), 48000.0);
    const auto longest = ResponseTail::longest (a, b);
    const auto chain = ResponseTail::inSeries (a, b);
    for (size_t k = 0; k < (size_t) ResponseTail::numSteps; ++k)
    {
        EXPECT_EQ (longest.seconds[k], std::max (a.seconds[k], b.seconds[k]));
        EXPECT_FLOAT_EQ (chain.seconds[k], a.seconds[k] + b.seconds[k]);
    }
    EXPECT_FLOAT_EQ (longest.length, 0.3f);
    EXPECT_FLOAT_EQ (chain.length, 0.4f);

    AtomicResponseTail shared;
    shared.store (chain);
    const auto loaded = shared.load();
    EXPECT_EQ (loaded.seconds, chain.seconds);
    EXPECT_EQ (loaded.length, chain.length);
}

// A convolution tells any thread how long what it plays goes on sounding: the response as it plays it (converted
// to its rate and normalised, which leaves the shares of energy as they were), and also the outgoing one while it
// crossfades to a new one; the same goes to the place it reports to. Asking allocates nothing.
TEST (ResponseTail, AConvolutionReportsTheResponsesItPlays)
{
    AtomicResponseTail reported;
    PartitionedConvolution convolution;
    convolution.reportTailTo (&reported);
    EXPECT_EQ (convolution.getResponseTail().length, 0.0f);

    const auto longResponse = fallingResponse (96000.0, 0.5, 200.0);
    auto copy = longResponse;
    convolution.loadImpulseResponse (std::move (copy), 96000.0, PartitionedConvolution::Stereo::no,
                                     PartitionedConvolution::Trim::no, PartitionedConvolution::Normalise::yes);
    convolution.prepare ({ 48000.0, 256, 1 });

    const auto expected = ResponseTail::of (fallingResponse (48000.0, 0.5, 200.0), 48000.0);
    ResponseTail now;
    {
        ScopedAllocationCount count;
        now = convolution.getResponseTail();
    }
    if (AllocationCounter::isAvailable())
        EXPECT_EQ (AllocationCounter::allocations(), 0);
    for (size_t k = 1; k < (size_t) ResponseTail::numSteps; ++k)
    {
        EXPECT_NEAR (now.seconds[k], expected.seconds[k], 2.0e-4) << "step " << k;
        EXPECT_EQ (reported.load().seconds[k], now.seconds[k]);
    }

    // A short response comes in: while the long one fades out, the long one's tail counts; then the short one's.
    convolution.loadImpulseResponse (fallingResponse (48000.0, 0.05, 2000.0), 48000.0, PartitionedConvolution::Stereo::no,
                                     PartitionedConvolution::Trim::no, PartitionedConvolution::Normalise::yes);
    std::vector<float> block (256, 0.0f);
    const auto playBlock = [&] {
        float* channel = block.data();
        juce::dsp::AudioBlock<float> audio (&channel, 1, block.size());
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
    };
    for (int tries = 0; tries < 500 && ! convolution.getPlaying().crossfading; ++tries)
    {
        juce::Thread::sleep (2);
        playBlock();
    }
    ASSERT_TRUE (convolution.getPlaying().crossfading);
    EXPECT_EQ (convolution.getResponseTail().seconds[6], now.seconds[6]);

    while (convolution.getPlaying().crossfading)
        playBlock();
    const auto shortTail = ResponseTail::of (fallingResponse (48000.0, 0.05, 2000.0), 48000.0);
    EXPECT_NEAR (convolution.getResponseTail().seconds[6], shortTail.seconds[6], 1.0e-4);
    EXPECT_EQ (reported.load().seconds[6], convolution.getResponseTail().seconds[6]);
}
