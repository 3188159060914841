#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

namespace FFAU
{
// Per-channel peak of the input blocks, written by the audio thread and read and reset by the clip LED
// on the message thread, both at once. Everything is a plain atomic: no locks, no allocation, a fixed
// channel table. The peak is raised by compare-and-swap and taken by exchange, so a peak the audio thread
// measures while the LED takes the old one is kept for the next look rather than lost.
class LevelMeterSource
{
public:
    static constexpr int maxChannels = 2;

    // Sets the number of channels reported until the next measured block; at most maxChannels.
    void resize (int channels, int /*rmsWindow*/)
    {
        numChannels.store (juce::jlimit (0, maxChannels, channels), std::memory_order_relaxed);
    }

    // Audio thread: measures one block (the channels beyond maxChannels are not measured).
    void measureBlock (const juce::AudioBuffer<float>& buffer)
    {
        const int channels = juce::jmin (buffer.getNumChannels(), maxChannels);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float peak = buffer.getMagnitude (ch, 0, buffer.getNumSamples());
            auto& level = levels[(size_t) ch];
            float highest = level.max.load (std::memory_order_relaxed);
            while (peak > highest && ! level.max.compare_exchange_weak (highest, peak, std::memory_order_relaxed))
            {
            }
            level.last.store (peak, std::memory_order_relaxed);
        }
        numChannels.store (channels, std::memory_order_relaxed);
        newDataFlag.store (true, std::memory_order_release);
    }

    // The highest level of a channel since its last reset; 0 for a channel the source does not have.
    float getMaxLevel (int channel) const
    {
        return juce::isPositiveAndBelow (channel, maxChannels) ? levels[(size_t) channel].max.load() : 0.0f;
    }

    // The same, reset in one step: nothing the audio thread measures meanwhile is lost.
    float takeMaxLevel (int channel)
    {
        return juce::isPositiveAndBelow (channel, maxChannels) ? levels[(size_t) channel].max.exchange (0.0f) : 0.0f;
    }

    // The peak of the last measured block.
    float getLevel (int channel) const
    {
        return juce::isPositiveAndBelow (channel, maxChannels) ? levels[(size_t) channel].last.load() : 0.0f;
    }

    void clearMaxLevel (int channel)
    {
        if (juce::isPositiveAndBelow (channel, maxChannels))
            levels[(size_t) channel].max.store (0.0f);
    }

    bool checkNewDataFlag() const { return newDataFlag.load (std::memory_order_acquire); }
    void resetNewDataFlag() { newDataFlag.store (false, std::memory_order_release); }

    // The channels of the last measured block (or set by resize): none before the first block.
    int getNumChannels() const { return numChannels.load (std::memory_order_relaxed); }

private:
    struct ChannelLevel
    {
        std::atomic<float> max { 0.0f };
        std::atomic<float> last { 0.0f };
    };
    std::array<ChannelLevel, maxChannels> levels;
    std::atomic<int> numChannels { 0 };
    std::atomic<bool> newDataFlag { false };

    // The clip LED holds a weak reference, so its timer does nothing once the processor is gone. Created and
    // cleared on the message thread only (the LED takes it there; the processor is destroyed there).
    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeterSource)
};
} // namespace FFAU
