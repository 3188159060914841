#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The silence-then-fade that hides a re-configuration: a request silences a given number of samples
// counted from the first block that sees it (that block included); the block after the silence fades in
// linearly from 0. The request may come from any thread; the sequence runs on the audio thread.
namespace MuteSequence
{
static constexpr int idle = 0;
static constexpr int requested = 1;
static constexpr int muting = 2;

// Idle or muting becomes requested; a request still pending stays as it is.
inline void request (std::atomic<int>& state) noexcept
{
    int expected = idle;
    if (! state.compare_exchange_strong (expected, requested))
    {
        expected = muting;
        state.compare_exchange_strong (expected, requested);
    }
}

// One block. `muteLength` is the number of samples a request silences.
inline void apply (std::atomic<int>& state, std::atomic<int>& samplesLeft, int muteLength,
                   juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();

    if (state.load() == requested)
    {
        samplesLeft.store (muteLength);
        state.store (muting);
    }

    if (state.load() != muting)
        return;

    const int left = samplesLeft.load();
    if (n < left)
    {
        buffer.clear();
        samplesLeft.fetch_sub (n);
    }
    else if (left > 0)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, left);
        samplesLeft.store (0);
    }
    else
    {
        if (buffer.getNumChannels() > 0 && n > 0 && ! buffer.hasBeenCleared())
            buffer.applyGainRamp (0, n, 0.0f, 1.0f);
        state.store (idle);
    }
}
} // namespace MuteSequence
