/*
 * Measures how long a processor keeps sounding after a burst ends: the burst is fed block by block
 * on every input channel, then silence, while each output sample is reduced to its loudest
 * channel. Samples inside the burst only raise the peak, and samples after it above the threshold
 * move the last loud position. The loop stops once enough quiet has followed that position, or at
 * the limit. fullScaleNoise makes the usual burst from a fixed seed, so every run feeds the same
 * samples.
 */
#include "support/TailMeasure.h"

#include <cmath>

namespace zarvo::test
{
MeasuredTail measureTail (juce::AudioProcessor& processor, const std::vector<float>& burst, int block,
                          double quietSeconds, double longestSeconds, double thresholdDb)
{
    const double rate = processor.getSampleRate();
    const int ins = processor.getTotalNumInputChannels();
    const int channels = std::max (ins, processor.getTotalNumOutputChannels());
    // Converts decibels to a linear level, e.g. the default -80 dB gives 0.0001.
    const float threshold = (float) std::pow (10.0, thresholdDb / 20.0);
    const auto quiet = (long long) std::ceil (quietSeconds * rate);
    // The limit counts the burst itself plus longestSeconds of silence, in samples.
    const auto longest = (long long) burst.size() + (long long) std::ceil (longestSeconds * rate);

    MeasuredTail result;
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    long long lastLoud = -1;
    for (long long start = 0; start < longest; start += block)
    {
        buffer.clear();
        for (int i = 0; i < block; ++i)
        {
            const auto at = (size_t) (start + i);
            const float x = at < burst.size() ? burst[at] : 0.0f;
            for (int ch = 0; ch < ins; ++ch)
                buffer.setSample (ch, i, x);
        }
        midi.clear();
        processor.processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
        {
            float magnitude = 0.0f;
            for (int ch = 0; ch < processor.getTotalNumOutputChannels(); ++ch)
            {
                const float y = buffer.getSample (ch, i);
                // A NaN or infinite output counts as the loudest possible level, so it can never
                // read as quiet.
                magnitude = std::max (magnitude, std::isfinite (y) ? std::abs (y) : std::numeric_limits<float>::max());
            }
            const auto at = start + i;
            if (at < (long long) burst.size())
                result.burstPeak = std::max (result.burstPeak, magnitude);
            else if (magnitude > threshold)
                lastLoud = at;
        }

        const auto played = start + block;
        // Stops only once the quiet stretch, counted from the later of the burst's end and the
        // last loud sample, exceeds quiet. With a 1000-sample burst, quiet 480, block 64 and
        // nothing loud afterwards, this first holds at played 1536.
        if (played > (long long) burst.size() + quiet && played - std::max (lastLoud, (long long) burst.size()) > quiet)
        {
            result.ended = true;
            break;
        }
    }

    // The count includes the last loud sample: with a 1000-sample burst, lastLoud 1479 and rate
    // 48000, this is 480 / 48000 = 0.01 s.
    result.seconds = lastLoud < 0 ? 0.0 : (double) (lastLoud + 1 - (long long) burst.size()) / rate;
    return result;
}

std::vector<float> fullScaleNoise (double sampleRate, double seconds)
{
    juce::Random random (20261215);
    std::vector<float> noise ((size_t) std::lround (sampleRate * seconds));
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;
    return noise;
}
} // namespace zarvo::test
