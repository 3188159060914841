#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace zarvo::test
{
// The impulse response of a one-sample-at-a-time filter: `process` takes and returns a double.
template <class Process>
std::vector<double> impulseResponse (Process&& process, int length)
{
    std::vector<double> h ((size_t) length);
    for (int n = 0; n < length; ++n)
        h[(size_t) n] = process (n == 0 ? 1.0 : 0.0);
    return h;
}

// |H| at `normalisedFrequency` (cycles per sample) from a measured impulse response.
inline double magnitudeAt (const std::vector<double>& h, double normalisedFrequency)
{
    const double w = 2.0 * 3.14159265358979323846 * normalisedFrequency;
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// The plain convolution of x with h in double precision, as long as x (the tail past x's end is left out).
template <class Sample, class Tap>
std::vector<double> convolveExactly (const std::vector<Sample>& x, const std::vector<Tap>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * (double) x[n - k];
    return y;
}

// How far `actual` is from `reference`: the level of the difference against the reference's level, in dB
// (RMS over the whole length).
template <class Sample>
double errorDb (const std::vector<Sample>& actual, const std::vector<double>& reference)
{
    double error = 0.0, level = 0.0;
    for (size_t n = 0; n < reference.size(); ++n)
    {
        const double d = (double) actual[n] - reference[n];
        error += d * d;
        level += reference[n] * reference[n];
    }
    return 10.0 * std::log10 (error / level);
}
} // namespace zarvo::test
