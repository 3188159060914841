/*
 * Keeps the newest input samples in a ring so that mix can replay them `latency` samples late over
 * the processed output, fading between the two. For each block, capture must run before mix:
 * capture records where the block began, and mix reads back from there by the latency. prepare
 * zeroes the ring, so the first `latency` samples after it replay silence, but it keeps the fade
 * position.
 */
#include "engine/HostBypass.h"

#include <algorithm>

namespace
{
// Before the first preparation the bypass plays the input undelayed, in blocks of up to this length.
constexpr int unpreparedLength = 8192;
} // namespace

// Until prepare runs, the latency is 0 and the ring holds one block, so the bypass replays the
// current block undelayed.
HostBypass::HostBypass() : line ((size_t) unpreparedLength, 0.0f) {}

void HostBypass::prepare (double sampleRate, int maxBlock, int newLatency)
{
    latency = std::max (newLatency, 0);
    // The ring holds `latency` samples of history plus the current block, so reading a whole block
    // from `latency` samples back never reaches samples this block has overwritten.
    line.assign ((size_t) latency + (size_t) std::max (maxBlock, 1), 0.0f);
    writePosition = 0;
    blockStart = 0;
    // At 48000 Hz the 5 ms fade is 240 samples; the minimum of 1 keeps the step in mix finite.
    fadeLength = std::max (1, juce::roundToInt (sampleRate * fadeSeconds));
}

void HostBypass::capture (const float* input, int numSamples) noexcept
{
    const int size = (int) line.size();
    if (numSamples <= 0 || size <= 0)
        return;

    blockStart = writePosition;

    // Only the newest `size` samples can ever be read back.
    const int skipped = std::max (0, numSamples - size);
    // Example: with a size of 100 and 130 samples, the first 30 are skipped and writing starts 30
    // places on, so writePosition ends where writing all 130 would have left it.
    int position = (writePosition + skipped) % size;
    for (int done = skipped; done < numSamples;)
    {
        const int run = std::min (numSamples - done, size - position);
        std::copy (input + done, input + done + run, line.data() + position);
        done += run;
        position = (position + run) % size;
    }
    writePosition = position;
}

void HostBypass::mix (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed) noexcept
{
    if (! isEngaged (bypassed))
        return;

    const int n = buffer.getNumSamples();
    const int size = (int) line.size();
    const int channels = std::min (numOutputs, buffer.getNumChannels());
    jassert (n <= maxBlockWhileEngaged());
    if (n <= 0 || size <= 0)
        return;

    // The input sample that entered `latency` samples before each output sample.
    int read = ((blockStart - latency) % size + size) % size;
    const float target = bypassed ? 1.0f : 0.0f;
    auto* const* outputs = buffer.getArrayOfWritePointers();

    // When the bypass is fully on and settled, the samples are copied directly, in runs split at
    // the end of the ring.
    if (bypassGain == target && bypassed)
    {
        for (int done = 0; done < n;)
        {
            const int run = std::min (n - done, size - read);
            for (int ch = 0; ch < channels; ++ch)
                std::copy (line.data() + read, line.data() + read + run, outputs[ch] + done);
            done += run;
            read = (read + run) % size;
        }
        return;
    }

    const float step = 1.0f / (float) fadeLength;
    for (int i = 0; i < n; ++i)
    {
        // The gain moves one step toward the target and never past it.
        bypassGain = bypassGain < target ? std::min (target, bypassGain + step) : std::max (target, bypassGain - step);
        const float dry = line[(size_t) read];
        if (++read == size)
            read = 0;

        for (int ch = 0; ch < channels; ++ch)
            outputs[ch][i] = bypassGain >= 1.0f ? dry : outputs[ch][i] + (dry - outputs[ch][i]) * bypassGain;
    }
}
