#include "engine/dsp/ZarvoFilters.h"

#include <algorithm>
#include <complex>

namespace ZarvoFilters
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// alpha of the cookbook shelves: sin(w0)/2 · √((A + 1/A)(1/S − 1) + 2).
double shelfAlpha (double w0, double A, double slope) noexcept
{
    const double radicand = (A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0;
    return std::sin (w0) / 2.0 * std::sqrt (std::max (0.0, radicand));
}
// The cookbook's low shelf (mirror = 1) and high shelf (mirror = −1): the high shelf is the low shelf
// with cos(w0) and the odd coefficients b1, a1 negated.
BiquadCoefficients cookbookShelf (double sampleRate, double frequencyHz, double gainDb, double slope,
                                  double mirror) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequencyHz / sampleRate;
    const double cs = mirror * std::cos (w0);
    const double alpha = shelfAlpha (w0, A, slope);
    const double sq = 2.0 * std::sqrt (A) * alpha;

    const double b0 = A * ((A + 1.0) - (A - 1.0) * cs + sq);
    const double b1 = mirror * 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
    const double b2 = A * ((A + 1.0) - (A - 1.0) * cs - sq);
    const double a0 = (A + 1.0) + (A - 1.0) * cs + sq;
    const double a1 = mirror * -2.0 * ((A - 1.0) + (A + 1.0) * cs);
    const double a2 = (A + 1.0) + (A - 1.0) * cs - sq;

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace

double OnePole::pole (double cutoffHz, double sampleRate) noexcept
{
    const double ratio = (double) ((float) cutoffHz / (float) sampleRate);
    return std::exp (-2.0 * pi * ratio);
}

void OnePole::setLowPass (double cutoffHz, double sampleRate) noexcept
{
    const double c = pole (cutoffHz, sampleRate);
    b0 = 1.0 - c;
    b1 = 0.0;
    a1 = c;
}

void OnePole::setHighPass (double cutoffHz, double sampleRate) noexcept
{
    const double c = pole (cutoffHz, sampleRate);
    b0 = (1.0 + c) / 2.0;
    b1 = -(1.0 + c) / 2.0;
    a1 = c;
}

BiquadCoefficients designLowShelf (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept
{
    return cookbookShelf (sampleRate, frequencyHz, gainDb, slope, 1.0);
}

BiquadCoefficients designHighShelf (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept
{
    return cookbookShelf (sampleRate, frequencyHz, gainDb, slope, -1.0);
}

void ChebyshevIILowPass::setup (int order, double sampleRate, double cutoffHz, double stopBandDb) noexcept
{
    using Complex = std::complex<double>;

    order = std::clamp (order, 1, maxOrder);
    numSections = (order + 1) / 2;
    sections.fill (BiquadCoefficients {});

    const double fc = cutoffHz / sampleRate;
    if (! (fc > 0.0 && fc < 0.5) || ! (stopBandDb > 0.0))
        return; // no band to stop (or nothing sensible to design): pass-through

    // Analog prototype with the stop-band edge at 1 rad/s: the poles are the reciprocals of a
    // Chebyshev I prototype's, the zeros sit on the imaginary axis at 1/cos(theta).
    const double eps = 1.0 / std::sqrt (std::pow (10.0, stopBandDb / 10.0) - 1.0);
    const double mu = std::asinh (1.0 / eps) / order;
    const double warped = std::tan (pi * fc); // pre-warped edge, bilinear s = (1 − z⁻¹)/(1 + z⁻¹)

    auto bilinear = [] (Complex s) { return (1.0 + s) / (1.0 - s); };

    for (int k = 0; k < order / 2; ++k)
    {
        const double theta = pi * (2 * k + 1) / (2.0 * order);
        const Complex chebyIPole (-std::sinh (mu) * std::sin (theta), std::cosh (mu) * std::cos (theta));
        const Complex pole = bilinear (warped / chebyIPole);
        const Complex zero = bilinear (Complex (0.0, warped / std::cos (theta)));

        BiquadCoefficients c;
        c.a1 = -2.0 * pole.real();
        c.a2 = std::norm (pole);
        const double nb1 = -2.0 * zero.real();
        const double nb2 = std::norm (zero);
        const double dcScale = (1.0 + c.a1 + c.a2) / (1.0 + nb1 + nb2);
        c.b0 = dcScale;
        c.b1 = nb1 * dcScale;
        c.b2 = nb2 * dcScale;
        sections[(size_t) k] = c;
    }

    if (order % 2 == 1)
    {
        // The real pole; its zero lies at infinity, which the bilinear transform puts at z = −1.
        const double realPole = -1.0 / std::sinh (mu);
        const double p = bilinear (Complex (warped * realPole, 0.0)).real();
        BiquadCoefficients c;
        c.a1 = -p;
        c.b0 = (1.0 - p) / 2.0;
        c.b1 = c.b0;
        sections[(size_t) (numSections - 1)] = c;
    }
}

void ChebyshevIILowPass::processBlock (double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSections; ++i)
    {
        const auto c = sections[(size_t) i];
        auto state = states[(size_t) i];
        for (int n = 0; n < numSamples; ++n)
            samples[n] = state.process (samples[n], c);
        states[(size_t) i] = state;
    }
}

void ChebyshevIILowPass::reset() noexcept
{
    for (auto& s : states)
        s.reset();
}
} // namespace ZarvoFilters
