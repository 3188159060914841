/*
 * Measures rendered audio: RMS and peak level pooled over every channel of a stretch, total
 * harmonic distortion of a steady tone from single transform bins, a test sine, and the shares of
 * channel 0's averaged power spectrum below and above two frequencies. Each function stands alone,
 * and the levels and shares come out in dB, with -200 when there is nothing to measure.
 */
#include "Measurements.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

namespace zarvo::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

Levels measureLevels (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // A negative length means up to the end; start is not clamped, so it must lie within the
    // buffer.
    if (length < 0)
        length = buffer.getNumSamples() - start;
    double sum = 0.0, peak = 0.0;
    long count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch, start);
        for (int i = 0; i < length; ++i)
        {
            sum += (double) x[i] * x[i];
            peak = std::max (peak, (double) std::abs (x[i]));
        }
        // The count pools every channel, so two channels of 48000 samples give one RMS over 96000
        // squares.
        count += length;
    }
    Levels levels;
    if (count > 0)
    {
        levels.rmsDb = toDb (std::sqrt (sum / (double) count));
        levels.peakDb = toDb (peak);
    }
    return levels;
}

double thdPercent (const float* x, int length, double sampleRate, double frequency)
{
    // Reading only whole periods puts the fundamental and each harmonic exactly on a bin: 1 kHz at
    // 48 kHz over 10000 samples gives 208 cycles and n = 9984.
    const auto cycles = std::floor (length * frequency / sampleRate);
    const int n = std::min (length, (int) std::lround (cycles * sampleRate / frequency));
    if (cycles < 1.0 || n <= 0)
        return 0.0;

    auto amplitude = [&] (double f) {
        // One bin of the transform at f, by a rotating phasor renormalised now and then.
        std::complex<double> sum, phasor (1.0, 0.0);
        const std::complex<double> step = std::polar (1.0, -2.0 * pi * f / sampleRate);
        for (int i = 0; i < n; ++i)
        {
            sum += (double) x[i] * phasor;
            phasor *= step;
            // Every 1024 steps the phasor is brought back to magnitude one, so rounding cannot
            // make it drift.
            if ((i & 1023) == 1023)
                phasor /= std::abs (phasor);
        }
        return std::abs (sum);
    };

    const double fundamental = amplitude (frequency);
    if (fundamental <= 0.0)
        return 0.0;
    // At 44.1 kHz the limit is 20000 Hz rather than 21609, so a 1 kHz tone counts harmonics 2 to
    // 20.
    const double highest = std::min (20000.0, 0.49 * sampleRate);
    double harmonics = 0.0;
    for (int h = 2; h * frequency <= highest; ++h)
    {
        const double a = amplitude (h * frequency);
        harmonics += a * a;
    }
    return 100.0 * std::sqrt (harmonics) / fundamental;
}

std::vector<float> makeSine (double frequency, double peakDb, double seconds, double sampleRate)
{
    const double amplitude = std::pow (10.0, peakDb / 20.0);
    std::vector<float> x ((size_t) std::lround (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) i / sampleRate));
    return x;
}

SpectralBalance measureSpectralBalance (const juce::AudioBuffer<float>& buffer, double sampleRate, double lowHz,
                                        double highHz)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    std::vector<double> power (size / 2 + 1, 0.0);
    const float* x = buffer.getReadPointer (0);
    const int length = buffer.getNumSamples();
    // Frames of 8192 samples overlap by half; a buffer shorter than one frame leaves total at 0
    // and both shares at -200.
    for (int start = 0; start + size <= length; start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[start + i] * (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / size));
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k <= size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }

    double total = 0.0, low = 0.0, high = 0.0;
    // Starting at bin 1 leaves the DC offset out of the total; bins are rate / 8192 apart, about
    // 5.9 Hz at 48 kHz.
    for (int k = 1; k <= size / 2; ++k)
    {
        const double f = k * sampleRate / size;
        total += power[(size_t) k];
        if (f < lowHz)
            low += power[(size_t) k];
        if (f > highHz)
            high += power[(size_t) k];
    }
    SpectralBalance balance;
    if (total > 0.0)
    {
        balance.lowShareDb = low > 0.0 ? 10.0 * std::log10 (low / total) : -200.0;
        balance.highShareDb = high > 0.0 ? 10.0 * std::log10 (high / total) : -200.0;
    }
    return balance;
}
} // namespace zarvo::render
