#include "engine/dsp/FastFourierTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using zarvo::fft::Plan;
using Kind = Plan::Kind;

namespace
{
using Spectrum = std::vector<std::complex<double>>;

// The definition, in double precision: X[k] = sum x[j] e^{sign 2 pi i j k / n}.
Spectrum directTransform (const Spectrum& x, int sign)
{
    const auto n = x.size();
    Spectrum result (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum = 0.0;
        for (size_t j = 0; j < n; ++j)
        {
            const double angle = sign * 2.0 * 3.14159265358979323846 * (double) ((j * k) % n) / (double) n;
            sum += x[j] * std::complex<double> (std::cos (angle), std::sin (angle));
        }
        result[k] = sum;
    }
    return result;
}

std::vector<float> randomValues (size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> values (count);
    for (auto& v : values)
        v = uniform (generator);
    return values;
}

// Largest deviation of the float result from the reference, relative to the reference's largest value.
double relativeError (const std::vector<float>& result, const std::vector<double>& reference)
{
    double worst = 0.0, scale = 1.0e-30;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) result[i] - reference[i]));
        scale = std::max (scale, std::abs (reference[i]));
    }
    return worst / scale;
}

std::vector<double> interleave (const Spectrum& s, size_t count)
{
    std::vector<double> out;
    for (size_t k = 0; k < count; ++k)
    {
        out.push_back (s[k].real());
        out.push_back (s[k].imag());
    }
    return out;
}

// What each kind of plan must compute for an input, worked out with the direct transform. Real inputs use
// the first n values; complex ones n interleaved pairs; a complex-to-real input is a Hermitian half spectrum.
std::vector<double> expectedOutput (Kind kind, int n, const std::vector<float>& input)
{
    const auto size = (size_t) n;
    Spectrum x (size);
    switch (kind)
    {
        case Kind::complexForward:
        case Kind::complexInverse:
            for (size_t j = 0; j < size; ++j)
                x[j] = { input[2 * j], input[2 * j + 1] };
            return interleave (directTransform (x, kind == Kind::complexForward ? -1 : 1), size);
        case Kind::realToComplex:
            for (size_t j = 0; j < size; ++j)
                x[j] = input[j];
            return interleave (directTransform (x, -1), size / 2 + 1);
        case Kind::complexToReal:
        {
            // The full spectrum implied by the half: conjugate mirror, first and last bins real.
            for (size_t k = 0; k <= size / 2; ++k)
            {
                const bool realBin = k == 0 || 2 * k == size;
                x[k] = { input[2 * k], realBin ? 0.0 : input[2 * k + 1] };
                if (k > 0 && 2 * k < size)
                    x[size - k] = std::conj (x[k]);
            }
            const auto t = directTransform (x, 1);
            std::vector<double> out;
            for (const auto& v : t)
                out.push_back (v.real());
            return out;
        }
    }
    return {};
}

size_t inputFloats (Kind kind, int n)
{
    return kind == Kind::realToComplex ? (size_t) n : kind == Kind::complexToReal ? (size_t) (n + 2) : (size_t) (2 * n);
}

size_t outputFloats (Kind kind, int n)
{
    return kind == Kind::complexToReal ? (size_t) n : kind == Kind::realToComplex ? (size_t) (n + 2) : (size_t) (2 * n);
}

const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::complexForward: return "complex forward";
        case Kind::complexInverse: return "complex inverse";
        case Kind::realToComplex: return "real to complex";
        case Kind::complexToReal: return "complex to real";
    }
    return "";
}
} // namespace

// Every kind at every size from 1 to 4096 points against the definition computed in double precision, out of
// place and in place (the framework transforms its buffers in place).
TEST (FastFourierTransform, EveryKindAndSizeMatchesTheDefinition)
{
    for (auto kind : { Kind::complexForward, Kind::complexInverse, Kind::realToComplex, Kind::complexToReal })
        for (int order = 0; order <= 12; ++order)
        {
            const int n = 1 << order;
            SCOPED_TRACE (std::string (nameOf (kind)) + ", " + std::to_string (n) + " points");
            auto plan = Plan::create (kind, n);
            ASSERT_NE (plan, nullptr);

            const auto input = randomValues (inputFloats (kind, n), (unsigned) (order * 7 + (int) kind));
            const auto expected = expectedOutput (kind, n, input);

            std::vector<float> output (outputFloats (kind, n));
            plan->execute (input.data(), output.data());
            EXPECT_LT (relativeError (output, expected), 2.0e-6 * (order + 1));

            std::vector<float> inPlace (std::max (input.size(), output.size()));
            std::copy (input.begin(), input.end(), inPlace.begin());
            plan->execute (inPlace.data(), inPlace.data());
            inPlace.resize (output.size());
            EXPECT_EQ (inPlace, output);
        }
}

TEST (FastFourierTransform, SizesThatAreNotPowersOfTwoGiveNoPlan)
{
    for (int n : { 0, -4, 3, 6, 12, 1000, 4095 })
        EXPECT_EQ (Plan::create (Kind::realToComplex, n), nullptr) << n;
}

// Like the C interface it stands in for, the complex-to-real transform reads only the real parts of the first
// and last bins.
TEST (FastFourierTransform, ComplexToRealIgnoresTheImaginaryPartsOfTheEndBins)
{
    constexpr int n = 64;
    auto plan = Plan::create (Kind::complexToReal, n);
    auto spectrum = randomValues (n + 2, 5);
    std::vector<float> plain (n), disturbed (n);
    spectrum[1] = spectrum[n + 1] = 0.0f;
    plan->execute (spectrum.data(), plain.data());
    spectrum[1] = 0.75f;
    spectrum[n + 1] = -2.5f;
    plan->execute (spectrum.data(), disturbed.data());
    EXPECT_EQ (plain, disturbed);
}

// The framework's FFT class takes our transform: making one makes our plans, and its real transform, with the
// negative frequencies it fills in and the 1/n of its inverse, gives the definition's values and comes back.
TEST (FastFourierTransform, TheFrameworkTransformRunsOnIt)
{
    constexpr int order = 9, n = 1 << order;
    const auto plansBefore = Plan::plansMade();
    juce::dsp::FFT fft (order);
    EXPECT_GT (Plan::plansMade(), plansBefore);

    const auto signal = randomValues (n, 11);
    std::vector<float> data (2 * n, 0.0f);
    std::copy (signal.begin(), signal.end(), data.begin());
    fft.performRealOnlyForwardTransform (data.data());

    Spectrum x (signal.begin(), signal.end());
    const auto expected = interleave (directTransform (x, -1), n);
    EXPECT_LT (relativeError (data, expected), 1.0e-5);

    fft.performRealOnlyInverseTransform (data.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (data[(size_t) i], signal[(size_t) i], 2.0e-6) << i;
}
