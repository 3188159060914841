#pragma once

#include "engine/AudioParameterValues.h"
#include "model/ZarvoConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// Base of every pedal and cabinet block. Binding to the parameter tree is the one shared operation;
// each block's prepare and process are its own and are called directly by the engine that owns it.
template <typename SampleType>
class ZarvoDspBase
{
public:
    virtual ~ZarvoDspBase() = default;

    // Blocks override this to look their knobs up; the default only remembers the tree.
    virtual void attachParameters (juce::AudioProcessorValueTreeState* tree) { parameters = tree; }

    juce::AudioProcessorValueTreeState* parameters = nullptr;
};

// A block that works in double precision on its own preallocated work area. Only preparation grows the
// area, so block processing never allocates.
template <typename SampleType>
class DspAMPWrapperBase : public ZarvoDspBase<SampleType>
{
public:
    static constexpr int initialScratchSize = 16384;

    DspAMPWrapperBase() : scratch (new double[(size_t) initialScratchSize]()), scratchSize (initialScratchSize) {}
    ~DspAMPWrapperBase() override = default;

    // Preparation only: replaces the work area by one of numSamples doubles when it is too small.
    void growScratch (int numSamples)
    {
        if (numSamples > scratchSize)
        {
            scratch.reset (new double[(size_t) numSamples]());
            scratchSize = numSamples;
        }
    }

    std::unique_ptr<double[]> scratch;
    int scratchSize = 0;
};

// Base of the effect and cabinet engines; each engine has its own (non-virtual) process.
class ZarvoAudioEngineBase
{
public:
    explicit ZarvoAudioEngineBase (juce::AudioProcessorValueTreeState* tree) : parameters (tree) {}
    virtual ~ZarvoAudioEngineBase() = default;

    juce::AudioProcessorValueTreeState* parameters = nullptr;
};

// An effects engine follows the master effects switch: at 0.5 or below it leaves the signal alone.
class EffectsEngineBase : public ZarvoAudioEngineBase
{
public:
    explicit EffectsEngineBase (juce::AudioProcessorValueTreeState* tree)
        : ZarvoAudioEngineBase (tree),
          fxValue (audioParameterValue (tree, ZarvoIds::fx))
    {
    }

    bool effectsOn() const noexcept { return fxValue != nullptr && fxValue->load (std::memory_order_relaxed) > 0.5f; }

    std::atomic<float>* fxValue = nullptr;
};

// Pedal on-switches count as on from 0.5 up.
inline bool pedalSwitchOn (const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load (std::memory_order_relaxed) >= 0.5f;
}
