#pragma once

#include "model/SoundSettings.h"
#include "support/AllocationCounter.h"
#include "support/WavFixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace zarvo::test
{
// A WAV file holding a single impulse of `gain` at `delay`, so that a path through a response is recognisable
// by its delay. Files are named by their content and written once.
inline juce::String deltaResponseFile (int delay, double rate = 48000.0, int length = 64, float gain = 1.0f)
{
    const auto name = "delta_" + juce::String (delay) + "_" + juce::String ((int) rate) + "_" + juce::String (length)
                      + "_" + juce::String (gain) + ".wav";
    const auto file = writeTempFile (makeWav (delta (length, delay, gain), rate, 24), name);
    return file.getFullPathName();
}

// The framework's convolution normalises a response to this energy: a single impulse plays at 0.125.
constexpr float normalisedImpulse = 0.125f;

// The IRFile gain that plays a normalised single impulse at unity: 0.125 * (1 + 7) = 1.
constexpr float unityImpulseGain = 7.0f;

// An amplifier model with impulse-response slots: each slot is a name, a type and its (file, gain) entries.
struct SlotFixture
{
    juce::String name;
    int type = IRSettings::always;
    std::vector<std::pair<juce::String, float>> files;
};

inline std::shared_ptr<SoundSettings> modelWithSlots (const std::vector<SlotFixture>& slots)
{
    auto model = std::make_shared<SoundSettings>();
    for (const auto& slot : slots)
    {
        auto settings = std::make_shared<IRSettings>();
        settings->name = slot.name;
        settings->type = slot.type;
        for (const auto& [fileName, gain] : slot.files)
            settings->files.push_back (std::make_shared<IRFile> (IRFile { fileName, gain }));
        model->internalAmpSettings.irSettings.push_back (settings);
    }
    return model;
}

// Runs a prepared node over `input` in blocks of `block` samples (one channel) and returns its output.
inline std::vector<float> runNode (juce::AudioProcessor& node, const std::vector<float>& input, int block)
{
    std::vector<float> out;
    out.reserve (input.size());
    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
        buffer.setSize (1, n, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, n);
        node.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

inline std::vector<float> silence (int length) { return std::vector<float> ((size_t) length, 0.0f); }

inline std::vector<float> impulse (int length, float gain = 1.0f) { return delta (length, 0, gain); }

// Deterministic noise in -0.5..0.5, for bit-identity checks.
inline std::vector<float> noise (int length, int seed = 7)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = random.nextFloat() - 0.5f;
    return x;
}

// Runs `rounds` rounds: `change (round)` acts as the message thread (not counted), then `blocks` blocks of
// noise go through the node with the audio thread's allocations and frees counted. Returns both counts.
template <class Change>
std::pair<long, long> countAudioThreadAllocations (juce::AudioProcessor& node, int rounds, int blocks, int blockSize,
                                                   Change&& change)
{
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    const auto input = noise (blockSize);
    long allocations = 0, frees = 0;
    for (int round = 0; round < rounds; ++round)
    {
        change (round);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.copyFrom (0, 0, input.data(), blockSize);
            AllocationCounter::arm();
            node.processBlock (buffer, midi);
            AllocationCounter::disarm();
            allocations += AllocationCounter::allocations();
            frees += AllocationCounter::frees();
        }
        juce::Thread::sleep (2); // the loader thread gets its turn
    }
    return { allocations, frees };
}

inline bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace zarvo::test
