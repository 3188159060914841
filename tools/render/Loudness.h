#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zarvo::render
{
// What a listener hears as level, and how close the converter comes to clipping: integrated loudness after
// ITU-R BS.1770-4 and the true peak of the signal oversampled four times.
struct Loudness
{
    double integratedLufs = -200.0; // -200 when no block passes the gates (silence, or shorter than 400 ms)
    double truePeakDb = -200.0;     // dBTP: the highest magnitude of the 4x oversampled signal, in dB of full scale
};

// Measures x[start, start + length) of every channel (all weighted 1, as left, right and centre are):
// K-weighting, the mean square over 400 ms blocks that start every 100 ms, blocks below -70 LUFS dropped,
// then blocks more than 10 LU below the loudness of the rest dropped. The rate sets the filters and the
// block length; the true peak does not depend on it.
Loudness measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate, int start = 0, int length = -1);

// The true peak of one channel; the signal is taken as silent outside x[0, length).
double truePeak (const float* x, int length);

// The two biquads of the K-weighting at a rate (coefficients normalised to a0 = 1): a high shelf of about
// +4 dB above 1.5 kHz that models the head, then a high-pass near 38 Hz.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
std::array<Biquad, 2> kWeightingFilters (double sampleRate);
} // namespace zarvo::render
