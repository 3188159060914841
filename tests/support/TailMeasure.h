#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zarvo::test
{
// How long a processor's output goes on after its input stops, measured as a host hears it: `burst` is played on
// every input channel in blocks of `block` samples, then silence, until the output (every channel) has stayed
// below `thresholdDb` for `quietSeconds` (long enough to span the gaps between a delay's repeats) or
// `longestSeconds` of silence have been played. The result counts from the end of the burst to the last sample
// above the threshold (0 when there was none after the burst); `ended` is false when the output was still above
// it at the end. Works on the processor itself and on a hosted plug-in alike.
struct MeasuredTail
{
    double seconds = 0.0;
    bool ended = false;
    float burstPeak = 0.0f; // the output's peak while the burst played
};

MeasuredTail measureTail (juce::AudioProcessor& processor, const std::vector<float>& burst, int block,
                          double quietSeconds, double longestSeconds, double thresholdDb = -80.0);

// Full-scale white noise (a fixed sequence), `seconds` long: the loudest broadband input.
std::vector<float> fullScaleNoise (double sampleRate, double seconds);
} // namespace zarvo::test
