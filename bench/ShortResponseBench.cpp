// Short responses (the cabinet's distance and angle ones are 48 samples) on the convolution the system plays,
// whose engine takes the first 64 taps as a plain FIR filter, against the framework convolution.
// Run: build/bench/ZarvoBench --short-responses

#include "engine/convolution/ZarvoConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// Nanoseconds per sample of `work` run over `seconds` of 48 kHz audio in blocks of `block`; the best of three.
template <class Work>
double nsPerSample (int block, double seconds, Work&& work)
{
    juce::AudioBuffer<float> buffer (1, block);
    juce::Random random (3);
    const int blocks = (int) (48000.0 * seconds / block) + 1;
    double best = 1.0e9;
    for (int round = 0; round < 3; ++round)
    {
        const double start = cpuSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
                buffer.setSample (0, i, random.nextFloat() - 0.5f);
            work (juce::dsp::AudioBlock<float> (buffer));
        }
        best = std::min (best, (cpuSeconds() - start) / (blocks * block) * 1.0e9);
    }
    return best;
}
} // namespace

void printShortResponseTable (double seconds)
{
    // As on the audio thread: the responses' decaying tails would otherwise be denormal.
    juce::ScopedNoDenormals noDenormals;
    std::printf ("\nshort responses at 48000 Hz, ns/sample: the system's convolution / the framework convolution\n");
    std::printf ("%6s", "taps");
    const int blocks[] = { 32, 128, 512 };
    for (int block : blocks)
        std::printf ("   block %4d ours  framework", block);
    std::printf ("\n");

    for (int taps : { 8, 16, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 2048 })
    {
        std::printf ("%6d", taps);
        for (int block : blocks)
        {
            juce::AudioBuffer<float> samples (1, taps);
            juce::Random random (taps);
            for (int i = 0; i < taps; ++i)
                samples.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-0.1f * (float) i));
            const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) block, 1 };

            // The convolution the cabinet's distance and angle mixers play (here on a loader of its own).
            ZarvoConvolution ours (nullptr);
            ours.setPendingResponse (juce::AudioBuffer<float> (samples), 48000.0, {});
            ours.prepare (spec);
            const double partitioned = nsPerSample (block, seconds, [&] (juce::dsp::AudioBlock<float> b) { ours.process (b); });

            juce::dsp::Convolution convolution;
            convolution.loadImpulseResponse (std::move (samples), 48000.0, juce::dsp::Convolution::Stereo::no,
                                             juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            convolution.prepare (spec);
            const double framework = nsPerSample (block, seconds, [&] (juce::dsp::AudioBlock<float> b) {
                convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
            });
            std::printf ("   %14.1f %10.1f", partitioned, framework);
        }
        std::printf ("\n");
    }
}
