#include "engine/amp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

// The framework oversampler with the same settings (one channel, half-band equiripple FIR, standard quality, no
// integer latency) is the reference: the way up, the way down after a change made at the high rate, and the
// reported latency are the same to the bit, for 2, 4 and 8 times and blocks of changing sizes.
TEST (HalfBandOversamplerTest, MatchesTheFrameworkOversamplerToTheBit)
{
    constexpr int maxBlock = 512;
    for (int exponent = 1; exponent <= 3; ++exponent)
    {
        SCOPED_TRACE (exponent);
        juce::dsp::Oversampling<float> framework (1, (size_t) exponent,
                                                  juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false);
        framework.initProcessing (maxBlock);
        framework.reset();
        HalfBandOversampler ours (exponent, maxBlock);
        EXPECT_EQ (ours.getFactor(), 1 << exponent);
        EXPECT_EQ (ours.getLatencyInSamples(), framework.getLatencyInSamples());

        std::mt19937 generator (17u);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (const int n : { 128, 1, 37, 512, 64, 3, 200, 512, 128 })
        {
            std::vector<float> input ((size_t) n);
            for (auto& x : input)
                x = uniform (generator);

            std::vector<float> theirs = input;
            float* channel = theirs.data();
            juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) n);
            auto up = framework.processSamplesUp (block);
            float* oursUp = ours.processUp (input.data(), n);
            ASSERT_EQ ((int) up.getNumSamples(), n << exponent);
            for (int i = 0; i < (n << exponent); ++i)
                ASSERT_EQ (oursUp[i], up.getSample (0, i)) << "up, sample " << i << " of a block of " << n;

            // Something done at the high rate, in place, the same on both sides.
            for (int i = 0; i < (n << exponent); ++i)
            {
                const float bent = std::tanh (3.0f * up.getSample (0, i));
                up.setSample (0, i, bent);
                oursUp[i] = bent;
            }

            std::vector<float> down ((size_t) n);
            framework.processSamplesDown (block);
            ours.processDown (down.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (down[(size_t) i], theirs[(size_t) i]) << "down, sample " << i << " of a block of " << n;
        }
    }
}
