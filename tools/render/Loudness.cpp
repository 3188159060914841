#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zarvo::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// BS.1770 defines the loudness of a block as -0.691 + 10 log10 of its K-weighted mean square: the offset
// makes a 997 Hz tone read the same in LUFS as its mean square in dB.
constexpr double loudnessOffsetDb = -0.691;
constexpr double absoluteGateLufs = -70.0;
constexpr double relativeGateLu = -10.0;

double blockLoudness (double meanSquare)
{
    return meanSquare > 0.0 ? loudnessOffsetDb + 10.0 * std::log10 (meanSquare) : -200.0;
}

// The interpolator of the true peak: a Kaiser-windowed sinc that puts three points between every two
// samples. Point p of 4 between x[n] and x[n + 1] is the sum over k of phase[p][k] x[n + halfTaps - k]; the
// first phase is the sample itself. Sixteen taps a phase keep sines up to 16 kHz (at 48 kHz) within
// 0.01 dB of their true peak.
constexpr int oversampling = 4;
constexpr int tapsPerPhase = 16;
constexpr int halfTaps = tapsPerPhase / 2;

struct Interpolator
{
    double phase[oversampling][tapsPerPhase] {};
    double largestGain = 1.0; // the largest sum of magnitudes of one phase: how far a point can exceed its neighbours

    Interpolator()
    {
        auto besselI0 = [] (double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        constexpr double beta = 7.0;
        constexpr int length = oversampling * tapsPerPhase; // taps 0 .. length, centred on length / 2
        for (int p = 1; p < oversampling; ++p)
        {
            double sum = 0.0, magnitude = 0.0;
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                const int tap = p + oversampling * k;
                const double t = (tap - length / 2) / (double) oversampling;
                const double r = 2.0 * tap / length - 1.0;
                const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
                phase[p][k] = std::sin (pi * t) / (pi * t) * window;
                sum += phase[p][k];
            }
            // Each phase passes a constant unchanged.
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                phase[p][k] /= sum;
                magnitude += std::abs (phase[p][k]);
            }
            largestGain = std::max (largestGain, magnitude);
        }
    }
};

// A biquad in transposed direct form II.
struct BiquadState
{
    const Biquad& f;
    double z1 = 0.0, z2 = 0.0;

    double process (double in) noexcept
    {
        const double out = f.b0 * in + z1;
        z1 = f.b1 * in - f.a1 * out + z2;
        z2 = f.b2 * in - f.a2 * out;
        return out;
    }
};
} // namespace

std::array<Biquad, 2> kWeightingFilters (double sampleRate)
{
    // Analogue prototypes (corner, gain and Q) that give exactly the standard's published 48 kHz
    // coefficients through the bilinear transform, so any other rate gets the same response.
    std::array<Biquad, 2> filters;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan (pi * f0 / sampleRate);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        filters[0] = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                       2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan (pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        // The standard leaves the high-pass numerator at 1, -2, 1: its gain in the passband is a hair above one.
        filters[1] = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    return filters;
}

double truePeak (const float* x, int length)
{
    static const Interpolator interpolator;
    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, (double) std::abs (x[i]));

    // Only stretches loud enough to beat the peak found so far are interpolated: no point between samples
    // can exceed the largest of the samples around it by more than the interpolator's largest gain.
    constexpr int stretch = 64;
    const int stretches = (length + stretch - 1) / stretch;
    std::vector<float> stretchPeak ((size_t) stretches, 0.0f);
    for (int i = 0; i < length; ++i)
        stretchPeak[(size_t) (i / stretch)] = std::max (stretchPeak[(size_t) (i / stretch)], std::abs (x[i]));

    auto sample = [x, length] (int i) { return i >= 0 && i < length ? (double) x[i] : 0.0; };
    // From one sample before the signal: the points between the silence before it and its first sample.
    for (int s = 0; s < stretches; ++s)
    {
        float around = stretchPeak[(size_t) s];
        if (s > 0)
            around = std::max (around, stretchPeak[(size_t) s - 1]);
        if (s + 1 < stretches)
            around = std::max (around, stretchPeak[(size_t) s + 1]);
        if (around * interpolator.largestGain <= peak)
            continue;
        const int first = s == 0 ? -1 : s * stretch, last = std::min (length, (s + 1) * stretch);
        for (int n = first; n < last; ++n)
            for (int p = 1; p < oversampling; ++p)
            {
                double sum = 0.0;
                for (int k = 0; k < tapsPerPhase; ++k)
                    sum += interpolator.phase[p][k] * sample (n + halfTaps - k);
                peak = std::max (peak, std::abs (sum));
            }
    }
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -200.0;
}

Loudness measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate, int start, int length)
{
    start = juce::jlimit (0, buffer.getNumSamples(), start);
    length = length < 0 ? buffer.getNumSamples() - start : std::min (length, buffer.getNumSamples() - start);
    Loudness result;
    if (length <= 0 || buffer.getNumChannels() == 0)
        return result;

    // Energy of every 100 ms step, summed over the channels; a block is four steps.
    const int step = std::max (1, (int) std::lround (0.1 * sampleRate));
    const int steps = length / step;
    std::vector<double> stepEnergy ((size_t) steps, 0.0), lastChannelEnergy ((size_t) steps, 0.0);
    const auto filters = kWeightingFilters (sampleRate);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch, start);
        // The processor plays one mono road to both outputs: a channel equal to the one before it adds the
        // same energy again, without filtering it twice.
        if (ch > 0 && std::equal (x, x + length, buffer.getReadPointer (ch - 1, start)))
        {
            for (int s = 0; s < steps; ++s)
                stepEnergy[(size_t) s] += lastChannelEnergy[(size_t) s];
            continue;
        }
        BiquadState shelf { filters[0] }, highPass { filters[1] };
        for (int s = 0; s < steps; ++s)
        {
            double sum = 0.0;
            for (int i = s * step; i < (s + 1) * step; ++i)
            {
                const double y = highPass.process (shelf.process (x[i]));
                sum += y * y;
            }
            lastChannelEnergy[(size_t) s] = sum;
            stepEnergy[(size_t) s] += sum;
        }
        result.truePeakDb = std::max (result.truePeakDb, truePeak (x, length));
    }

    constexpr int stepsPerBlock = 4;
    std::vector<double> blockMeanSquare;
    for (int s = 0; s + stepsPerBlock <= steps; ++s)
    {
        double sum = 0.0;
        for (int j = 0; j < stepsPerBlock; ++j)
            sum += stepEnergy[(size_t) (s + j)];
        blockMeanSquare.push_back (sum / (stepsPerBlock * step));
    }

    // The mean square of the blocks above a gate, and its loudness.
    auto gatedLoudness = [&] (double gateLufs) {
        double sum = 0.0;
        int count = 0;
        for (double z : blockMeanSquare)
            if (blockLoudness (z) > gateLufs)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? blockLoudness (sum / count) : -200.0;
    };
    const double aboveAbsoluteGate = gatedLoudness (absoluteGateLufs);
    if (aboveAbsoluteGate > absoluteGateLufs)
        result.integratedLufs = gatedLoudness (std::max (absoluteGateLufs, aboveAbsoluteGate + relativeGateLu));
    return result;
}
} // namespace zarvo::render
