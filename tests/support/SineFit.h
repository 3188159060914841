#pragma once

#include <cmath>
#include <vector>

namespace zarvo::test
{
// Least-squares fit of a*sin + b*cos + c at a known frequency (cycles per sample) to x[start, start+length);
// returns the residual's RMS relative to the fitted sine's RMS, in dB.
inline double sineFitResidualDb (const std::vector<float>& x, size_t start, size_t length, double frequency)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency;
    double m[3][3] {}, v[3] {};
    for (size_t i = start; i < start + length; ++i)
    {
        const double basis[3] = { std::sin (w * (double) i), std::cos (w * (double) i), 1.0 };
        for (int r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * x[i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }

    // Gaussian elimination on the 3x3 normal equations.
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r)
        {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 3; ++c)
                m[r][c] -= f * m[p][c];
            v[r] -= f * v[p];
        }
    double k[3];
    for (int r = 2; r >= 0; --r)
    {
        double s = v[r];
        for (int c = r + 1; c < 3; ++c)
            s -= m[r][c] * k[c];
        k[r] = s / m[r][r];
    }

    double residual = 0.0;
    for (size_t i = start; i < start + length; ++i)
    {
        const double fit = k[0] * std::sin (w * (double) i) + k[1] * std::cos (w * (double) i) + k[2];
        residual += (x[i] - fit) * (x[i] - fit);
    }
    const double sineRms = std::sqrt ((k[0] * k[0] + k[1] * k[1]) / 2.0);
    return 20.0 * std::log10 (std::sqrt (residual / (double) length) / sineRms);
}
} // namespace zarvo::test
