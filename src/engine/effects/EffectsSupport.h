#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/SwitchCrossfade.h"

#include <atomic>
#include <cmath>

namespace zarvo::effects
{
inline float valueOf (const std::atomic<float>* value)
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

// A knob's value limited to 0..1 (0 when it is not a number).
inline float unitValueOf (float value) noexcept
{
    return value > 0.0f ? juce::jmin (value, 1.0f) : 0.0f;
}

// Runs `process` over the buffer in slices of at most `maxSamples`: hosts sometimes deliver blocks
// longer than the size the stages were prepared for, and the framework processors index buffers of
// exactly that size. The slices refer to the buffer's own memory; nothing is allocated.
template <typename Process>
void forEachSlice (juce::AudioBuffer<float>& buffer, int maxSamples, Process&& process)
{
    const int total = buffer.getNumSamples();
    if (maxSamples <= 0 || total <= maxSamples)
    {
        process (buffer);
        return;
    }

    for (int start = 0; start < total; start += maxSamples)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (maxSamples, total - start));
        process (slice);
    }
}

// Runs `process (juce::AudioBuffer<float>&)` on a block of one or two channels, through a buffer that refers
// to the block's own memory.
template <typename Process>
void onBufferOf (juce::dsp::AudioBlock<float> block, Process&& process)
{
    float* channels[2] = { nullptr, nullptr };
    const int numChannels = (int) juce::jmin (block.getNumChannels(), (size_t) 2);
    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = block.getChannelPointer ((size_t) ch);
    juce::AudioBuffer<float> view (channels, numChannels, (int) block.getNumSamples());
    process (view);
}

// One pedal behind its switch: the pedal's `process (juce::AudioBuffer<float>&)` runs while the fade wants it.
template <typename Pedal>
void processSwitched (SwitchCrossfade& fade, juce::dsp::AudioBlock<float> block, bool on, Pedal& pedal)
{
    fade.process (block, on, [&pedal] (juce::dsp::AudioBlock<float> piece) {
        onBufferOf (piece, [&pedal] (juce::AudioBuffer<float>& buffer) { pedal.process (buffer); });
    });
}

// Runs `work (double* samples, int count)` over channel 0 of the buffer converted to doubles in the
// block's scratch area, in slices of at most the scratch size, and writes the result back as floats.
template <typename Block, typename Work>
void processInDoubles (Block& block, juce::AudioBuffer<float>& buffer, Work&& work)
{
    float* samples = buffer.getWritePointer (0);
    const int total = buffer.getNumSamples();
    double* scratch = block.scratch.get();
    for (int start = 0; start < total; start += block.scratchSize)
    {
        const int count = juce::jmin (block.scratchSize, total - start);
        for (int i = 0; i < count; ++i)
            scratch[i] = (double) samples[start + i];
        work (scratch, count);
        for (int i = 0; i < count; ++i)
            samples[start + i] = (float) scratch[i];
    }
}

// True when any of the samples is NaN or infinite. One bad sample must not poison a pedal's filters
// for good: the pedals reset themselves when their output shows one.
inline bool hasNonFinite (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            return true;
    return false;
}

inline bool hasNonFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (hasNonFinite (buffer.getReadPointer (ch), buffer.getNumSamples()))
            return true;
    return false;
}
} // namespace zarvo::effects
