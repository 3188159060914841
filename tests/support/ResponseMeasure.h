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
} // namespace zarvo::test
