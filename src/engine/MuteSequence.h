#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>

// The silence that hides a re-configuration. A request fades the output out over a few milliseconds (from
// the first block that sees it), then silences a given number of samples, then fades back in over a few
// milliseconds more, wherever in a block each part begins or ends. The request may come from any thread; the
// sequence runs on the audio thread.
//
// What was playing goes out with a ramp rather than a cut, and what comes back comes in with a ramp of the
// same length at any host rate or block size. Where nothing was playing (a preparation starts the stream
// afresh), the silence starts at once (Fades::silenceNow).
namespace MuteSequence
{
static constexpr int idle = 0;
static constexpr int requested = 1;
static constexpr int muting = 2;

static constexpr double fadeOutSeconds = 0.005;
static constexpr double fadeInSeconds = 0.01;

// The audio side of a sequence: the fades' lengths and the gain where the last block ended.
struct Fades
{
    // Preparation (audio stopped): the fades' lengths at the sample rate the sequence counts in.
    void prepare (double sampleRate) noexcept
    {
        fadeOutLength = std::max (1, juce::roundToInt (sampleRate * fadeOutSeconds));
        fadeInLength = std::max (1, juce::roundToInt (sampleRate * fadeInSeconds));
    }

    // Audio stopped: the next request silences at once, with nothing to fade out.
    void silenceNow() noexcept { gain = 0.0f; }

    // Before preparation both are 0: a request silences at once, and the fade-in spans the rest of the block
    // it starts in.
    int fadeOutLength = 0;
    int fadeInLength = 0;
    // 1 plays, 0 is silent; the fades move it by one step per sample.
    float gain = 0.0f;
    // Samples of the fade-in done so far.
    int fadeInDone = 0;
};

// Idle or muting becomes requested; a request still pending stays as it is. A request during a fade turns
// it round where it stands; during the silence it starts the silence again.
inline void request (std::atomic<int>& state) noexcept
{
    int expected = idle;
    if (! state.compare_exchange_strong (expected, requested))
    {
        expected = muting;
        state.compare_exchange_strong (expected, requested);
    }
}

// The output is silent (faded out, or in the silence): what it plays now is not heard.
inline bool isSilent (const std::atomic<int>& state, const Fades& fades) noexcept
{
    return state.load() != idle && fades.gain <= 0.0f;
}

// One block. `muteLength` is the number of samples the silence lasts, counted after the fade-out.
inline void apply (std::atomic<int>& state, std::atomic<int>& samplesLeft, int muteLength, Fades& fades,
                   juce::AudioBuffer<float>& buffer) noexcept
{
    if (state.load() == requested)
    {
        samplesLeft.store (muteLength);
        state.store (muting);
    }

    if (state.load() != muting)
    {
        fades.gain = 1.0f;
        return;
    }

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // Samples of a buffer marked silent stay 0 whatever the gain: only the sequence moves on.
    const bool silent = buffer.hasBeenCleared();
    auto* const* samples = silent ? nullptr : buffer.getArrayOfWritePointers();
    const auto scale = [&] (int i, float g) {
        if (samples != nullptr)
            for (int ch = 0; ch < channels; ++ch)
                samples[ch][i] *= g;
    };

    int i = 0;
    while (i < n)
    {
        const int left = samplesLeft.load();
        if (left > 0 && fades.gain > 0.0f)
        {
            // Fading out: the last sample of the fade is 0.
            const float step = fades.fadeOutLength > 0 ? 1.0f / (float) fades.fadeOutLength : 1.0f;
            for (; i < n && fades.gain > 0.0f; ++i)
            {
                fades.gain -= step;
                if (fades.gain < 0.5f * step)
                    fades.gain = 0.0f;
                scale (i, fades.gain);
            }
        }
        else if (left > 0)
        {
            const int count = std::min (left, n - i);
            if (! silent)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.clear (ch, i, count);
            samplesLeft.fetch_sub (count);
            i += count;
        }
        else
        {
            // Fading in: the first sample of the fade is 0, sample k of it is multiplied by k / length.
            const int length = fades.fadeInLength > 0 ? fades.fadeInLength : n - i;
            if (fades.gain <= 0.0f)
                fades.fadeInDone = 0;
            for (; i < n; ++i)
            {
                scale (i, (float) fades.fadeInDone / (float) length);
                if (++fades.fadeInDone >= length)
                {
                    fades.gain = 1.0f;
                    // A request that came in during this block stays for the next one: a plain store would
                    // drop it, and the change it announces would then come in with no fade and no silence.
                    int expected = muting;
                    state.compare_exchange_strong (expected, idle);
                    return; // the rest of the block passes
                }
                fades.gain = (float) fades.fadeInDone / (float) length;
            }
        }
    }
}
} // namespace MuteSequence
