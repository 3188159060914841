#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

namespace FFAU
{
// Per-channel peak of the input blocks, written by the audio thread and read and reset by the clip LED
// on the message thread. Everything is a plain atomic: no locks, no allocation after resize().
class LevelMeterSource
{
public:
    static constexpr int maxChannels = 2;

    void resize (int /*channels*/, int /*rmsWindow*/) {}

    void measureBlock (const juce::AudioBuffer<float>& buffer)
    {
        const int channels = juce::jmin (buffer.getNumChannels(), maxChannels);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float peak = buffer.getMagnitude (ch, 0, buffer.getNumSamples());
            auto& level = levels[(size_t) ch];
            if (peak > level.max.load (std::memory_order_relaxed))
                level.max.store (peak, std::memory_order_relaxed);
            level.last.store (peak, std::memory_order_relaxed);
        }
        newDataFlag.store (true, std::memory_order_release);
    }

    float getMaxLevel (int channel) const
    {
        return juce::isPositiveAndBelow (channel, maxChannels) ? levels[(size_t) channel].max.load() : 0.0f;
    }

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
    int getNumChannels() const { return maxChannels; }

private:
    struct ChannelLevel
    {
        std::atomic<float> max { 0.0f };
        std::atomic<float> last { 0.0f };
    };
    std::array<ChannelLevel, maxChannels> levels;
    std::atomic<bool> newDataFlag { false };
};
} // namespace FFAU
