#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace zarvo::render
{
// Level of a signal over all its channels and samples.
struct Levels
{
    double rmsDb = -200.0;
    double peakDb = -200.0;
    double crestDb() const { return peakDb - rmsDb; }
};

Levels measureLevels (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1);

// Total harmonic distortion in percent of a steady tone of `frequency` in x[start, start + length): the
// harmonics from the second up to 20 kHz (or just below half the rate) against the fundamental, each read
// off a whole number of periods.
double thdPercent (const float* x, int length, double sampleRate, double frequency);

// A sine of `frequency` whose peak is `peakDb` dBFS.
std::vector<float> makeSine (double frequency, double peakDb, double seconds, double sampleRate);

// Shares of the signal's energy (channel 0) below `lowHz` and above `highHz`, in dB of the whole: how much
// low end and how much top (fizz) a sound has. Averaged spectra of Hann-windowed frames.
struct SpectralBalance
{
    double lowShareDb = -200.0;
    double highShareDb = -200.0;
};
SpectralBalance measureSpectralBalance (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                        double lowHz = 150.0, double highHz = 6000.0);

inline double toDb (double gain) { return gain > 1.0e-10 ? 20.0 * std::log10 (gain) : -200.0; }
} // namespace zarvo::render
