// The amplifier node on its own: each built-in model at 48000 Hz in 128-sample blocks, at drive 0.5 and 1,
// and its parts: the 8x oversampler's way up and down alone, and the tube model at 384 kHz alone.
// Run: build/bench/ZarvoBench --amp

#include "engine/ZarvoAudioProcessor.h"
#include "engine/amp/AmpProcessor.h"
#include "ReferenceGuitar.h"

#include <cstdio>
#include <ctime>
#include <functional>

namespace
{
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

constexpr double rate = 48000.0;
constexpr int block = 128;

// Percent of one core for `work` on 128-sample blocks of the synthesised guitar at 48 kHz; the median of three.
double percentOfCore (double seconds, const std::function<void (juce::AudioBuffer<float>&)>& work)
{
    const auto input = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, rate);
    juce::AudioBuffer<float> buffer (1, block);
    size_t position = 0;
    const auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
                buffer.setSample (0, i, input[(position + (size_t) i) % input.size()]);
            position += block;
            work (buffer);
        }
    };
    run ((int) (rate * 0.2 / block));

    const int blocks = (int) (rate * seconds / 3.0 / block) + 1;
    std::vector<double> spent;
    for (int stretch = 0; stretch < 3; ++stretch)
    {
        const double start = cpuSeconds();
        run (blocks);
        spent.push_back (cpuSeconds() - start);
    }
    std::sort (spent.begin(), spent.end());
    return spent[1] / (blocks * block / rate) * 100.0;
}
} // namespace

void printAmpNodeTable (double seconds, const juce::String& only)
{
    juce::ScopedNoDenormals noDenormals;
    std::vector<std::shared_ptr<SoundSettings>> models;
    {
        ZarvoAudioProcessor probe;
        models = probe.ampModelList.amps;
    }

    std::printf ("\namplifier node at 48000 Hz, 128-sample blocks (%% of one core)\n");
    std::printf ("%-24s %6s %10s %12s %12s\n", "model", "drive", "node", "tube model", "oversampler");
    for (const auto& model : models)
        for (const float drive : { 0.5f, 1.0f })
        {
            if (only.isNotEmpty() && ! (model->name + " " + juce::String (drive, 2)).contains (only))
                continue;
            std::atomic<float> masterValue { 0.5f }, driveValue { drive };
            AmpProcessor node (model);
            node.masterParameter = &masterValue;
            node.driveParameter = &driveValue;
            node.prepareToPlay (rate, block);
            node.muteState.store (0);
            juce::MidiBuffer midi;
            const double whole = percentOfCore (seconds, [&] (juce::AudioBuffer<float>& b) { node.processBlock (b, midi); });

            // The tube model alone, on what the way up makes of the same signal.
            auto& oversampler = *node.oversampler;
            std::vector<double> work ((size_t) block * 8);
            const double tubes = percentOfCore (seconds, [&] (juce::AudioBuffer<float>& b) {
                const float* up = oversampler.processUp (b.getReadPointer (0), block);
                for (int i = 0; i < block * 8; ++i)
                    work[(size_t) i] = (double) up[i];
                node.tubeAmp.process (work.data(), block * 8);
            }) - percentOfCore (seconds, [&] (juce::AudioBuffer<float>& b) { oversampler.processUp (b.getReadPointer (0), block); });

            const double sampling = percentOfCore (seconds, [&] (juce::AudioBuffer<float>& b) {
                oversampler.processUp (b.getReadPointer (0), block);
                oversampler.processDown (b.getWritePointer (0), block);
            });

            std::printf ("%-24s %6.2f %9.3f%% %11.3f%% %11.3f%%\n", model->name.toRawUTF8(), drive, whole, tubes, sampling);
            std::fflush (stdout);
        }
}
