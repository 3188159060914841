#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What a host's bypass switch plays: the selected input channel, delayed by exactly the latency the processor
// reports, on every output channel, so that switching keeps the guitar in time and centred. The processed
// road keeps running underneath (its tails, its MIDI handling and its converters stay current), and every
// switch cross-fades between the two over a few milliseconds, so toggling never clicks.
//
// The audio thread calls `capture` with the input channel before the block is processed and `mix` after;
// neither allocates, locks or waits. The delay line is sized by `prepare`.
class HostBypass
{
public:
    HostBypass();

    // Preparation, with processing stopped: a delay of `latency` host samples for blocks of up to `maxBlock`
    // samples at `sampleRate`. The cross-fade's position carries over.
    void prepare (double sampleRate, int maxBlock, int latency);

    // Audio thread, before processing: keeps the block's input samples.
    void capture (const float* input, int numSamples) noexcept;

    // Audio thread, after processing: the first `numOutputs` channels of `buffer` become the delayed input,
    // the processed output, or a fade between them, heading for bypassed or processed.
    void mix (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed) noexcept;

    // True when `mix` has anything to do for a block heading for `bypassed`: the bypass is on or still fading.
    bool isEngaged (bool bypassed) const noexcept { return bypassed || bypassGain > 0.0f; }

    // The longest block that one capture and mix can take while the bypass is engaged; longer blocks are
    // processed in pieces of this length.
    int maxBlockWhileEngaged() const noexcept { return (int) line.size() - latency; }

    int getLatency() const noexcept { return latency; }
    int getFadeLength() const noexcept { return fadeLength; }

    static constexpr double fadeSeconds = 0.005;

private:
    std::vector<float> line;
    int writePosition = 0;
    int blockStart = 0;
    int latency = 0;
    int fadeLength = 1;
    // 0 plays the processed output, 1 the delayed input; moves by 1 / fadeLength per sample.
    float bypassGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostBypass)
};
