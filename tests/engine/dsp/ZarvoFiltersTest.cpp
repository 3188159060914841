/*
 * Tests the ZarvoFilters layer: one-pole low- and high-pass coefficients, low and high shelves,
 * the two direct-form biquad recursions, and a Chebyshev II low-pass built from biquad sections.
 * Coefficient tests compare against formulas written out here. Response tests feed an impulse
 * through the filter with impulseResponse and read magnitudes with magnitudeAt at normalised
 * frequencies, where 0 is DC and 0.5 is Nyquist. Each case builds fresh filter objects, so no
 * state carries over between cases.
 */
#include "engine/dsp/ZarvoFilters.h"
#include "support/ResponseMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZarvoFilters;
using zarvo::test::impulseResponse;
using zarvo::test::magnitudeAt;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The cookbook shelf formulas written out once more, independently of the layer.
BiquadCoefficients cookbookShelf (bool high, double fs, double f0, double dB, double S)
{
    // A is the square root of the shelf's linear gain: dB = 15 gives A ≈ 2.371, and A² ≈ 5.62 is
    // the full 15 dB.
    const double A = std::pow (10.0, dB / 40.0);
    const double w0 = 2 * pi * f0 / fs;
    // With slope S = 1 the root becomes sqrt((A + 1/A)·0 + 2) = √2; smaller S raises alpha.
    const double alpha = std::sin (w0) / 2 * std::sqrt ((A + 1 / A) * (1 / S - 1) + 2);
    // r appears with a plus sign in b0 and a0 and a minus sign in b2 and a2.
    const double c = std::cos (w0), r = 2 * std::sqrt (A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (high)
    {
        b0 = A * ((A + 1) + (A - 1) * c + r);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - r);
        a0 = (A + 1) - (A - 1) * c + r;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - r;
    }
    else
    {
        b0 = A * ((A + 1) - (A - 1) * c + r);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - r);
        a0 = (A + 1) + (A - 1) * c + r;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - r;
    }
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// Both inequalities are strict, so poles on the unit circle fail; for example a1 = −0.5 and a2 =
// 0.25 pass, since 0.25 < 1 and 0.5 < 1.25.
bool polesInsideUnitCircle (const BiquadCoefficients& c)
{
    // Stability triangle of 1 + a1 z⁻¹ + a2 z⁻²
    return std::abs (c.a2) < 1.0 && std::abs (c.a1) < 1.0 + c.a2;
}

struct ShelfCase
{
    bool high;
    double fs, f0, dB, slope;
};

const ShelfCase shelfCases[] = {
    { false, 384000, 436.56, -11.94, 0.5 },  { false, 384000, 1069.63, -14.62, 0.5 },
    { false, 384000, 5000.0, -60.0, 0.5 },   { false, 384000, 15000.0, -63.0, 0.5 },
    { false, 192000, 20000.0, -0.0003, 0.5 }, { false, 48000, 899.98, 3.25, 0.5 },
    { true, 48000, 1600.0, 15.0, 0.707 },     { true, 44100, 3000.0, -6.0, 1.0 },
    { true, 96000, 250.0, 9.0, 0.5 },
};
} // namespace

TEST (ZarvoFilters, OnePoleCoefficientsTakeTheRatioInSinglePrecision)
{
    const struct { double fc, fs; } cases[] = { { 16264.863, 384000 }, { 30, 384000 }, { 338, 192000 },
                                                { 720, 48000 }, { 723.4f, 48000 }, { 10, 44100 } };
    for (const auto& c : cases)
    {
        // The ratio is formed in float and then widened, so EXPECT_EQ needs bit-exact agreement;
        // for example 720/48000 = 0.015 gives C ≈ 0.9101 and lp.b0 ≈ 0.0899.
        const double C = std::exp (-2.0 * pi * (double) ((float) c.fc / (float) c.fs));
        OnePole lp, hp;
        lp.setLowPass (c.fc, c.fs);
        hp.setHighPass (c.fc, c.fs);
        EXPECT_EQ (lp.b0, 1.0 - C);
        EXPECT_EQ (lp.b1, 0.0);
        EXPECT_EQ (lp.a1, C);
        // b0 = −b1, so the two taps cancel on a constant input and leave nothing at DC.
        EXPECT_EQ (hp.b0, (1.0 + C) / 2.0);
        EXPECT_EQ (hp.b1, -(1.0 + C) / 2.0);
        EXPECT_EQ (hp.a1, C);

        // Low-pass: unity at DC; high-pass: nothing at DC, unity at Nyquist.
        auto hl = impulseResponse ([&] (double x) { return lp.process (x); }, 1 << 16);
        // At 10 Hz and 44.1 kHz, C ≈ 0.99858, so after 65536 samples the tail has fallen by about
        // e^−93 and truncation does not disturb the measurement.
        auto hh = impulseResponse ([&] (double x) { return hp.process (x); }, 1 << 16);
        EXPECT_NEAR (magnitudeAt (hl, 0.0), 1.0, 1e-6);
        EXPECT_NEAR (magnitudeAt (hh, 0.0), 0.0, 1e-6);
        EXPECT_NEAR (magnitudeAt (hh, 0.5), 1.0, 1e-6);
    }
}

TEST (ZarvoFilters, ShelfCoefficientsMatchTheCookbook)
{
    for (const auto& c : shelfCases)
    {
        const auto expected = cookbookShelf (c.high, c.fs, c.f0, c.dB, c.slope);
        const auto got = c.high ? designHighShelf (c.fs, c.f0, c.dB, c.slope) : designLowShelf (c.fs, c.f0, c.dB, c.slope);
        // The tolerance is absolute and applies to the normalised coefficients.
        const double tol = 1e-12;
        EXPECT_NEAR (got.b0, expected.b0, tol) << c.f0;
        EXPECT_NEAR (got.b1, expected.b1, tol) << c.f0;
        EXPECT_NEAR (got.b2, expected.b2, tol) << c.f0;
        EXPECT_NEAR (got.a1, expected.a1, tol) << c.f0;
        EXPECT_NEAR (got.a2, expected.a2, tol) << c.f0;
        EXPECT_TRUE (polesInsideUnitCircle (got)) << c.f0;
    }
}

TEST (ZarvoFilters, ShelfResponsesHaveTheirGainsAtDcCornerAndNyquist)
{
    for (const auto& c : shelfCases)
    {
        LowShelf<> low;
        HighShelf<> high;
        // Both shelf types are driven through the Biquad<> base pointer, so one lambda serves
        // either case.
        Biquad<>* f = c.high ? static_cast<Biquad<>*> (&high) : static_cast<Biquad<>*> (&low);
        if (c.high)
            high.setup (c.fs, c.f0, c.dB, c.slope);
        else
            low.setup (c.fs, c.f0, c.dB, c.slope);

        const auto h = impulseResponse ([&] (double x) { return f->processSample (x); }, 1 << 17);
        // Each measured gain is divided by its expected value, which keeps the check relative; at
        // −63 dB the DC level is only about 7e-4.
        const double shelf = std::pow (10.0, c.dB / 20.0);
        const double dc = c.high ? 1.0 : shelf;
        const double nyquist = c.high ? shelf : 1.0;
        // For the −60 dB case: DC 0.001, corner 10^−1.5 ≈ 0.0316, Nyquist 1.
        const double corner = std::pow (10.0, c.dB / 40.0); // half the shelf in dB
        EXPECT_NEAR (magnitudeAt (h, 0.0) / dc, 1.0, 1e-6) << c.f0;
        EXPECT_NEAR (magnitudeAt (h, 0.5) / nyquist, 1.0, 1e-6) << c.f0;
        EXPECT_NEAR (magnitudeAt (h, c.f0 / c.fs) / corner, 1.0, 1e-6) << c.f0;
    }
}

TEST (ZarvoFilters, DirectFormIIAddsItsOffsetToTheIntermediateValue)
{
    const BiquadCoefficients c { 0.3, -0.2, 0.1, -0.5, 0.25 };
    DirectFormII state;
    double w1 = 0, w2 = 0;
    for (int n = 0; n < 64; ++n)
    {
        const double x = std::sin (n * 0.37) * 0.8;
        // The reference adds 1e-25 to w before w feeds the output sum; bit equality holds only if
        // the filter applies it at the same step.
        const double w = x - c.a1 * w1 - c.a2 * w2 + 1e-25;
        const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        EXPECT_EQ (state.process (x, c), y);
    }

    // Silence in: the offset alone, so the state never decays into denormal numbers.
    Biquad<> pass;
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (pass.processSample (0.0), 1e-25);
    pass.reset();
    EXPECT_EQ (pass.state.w1, 0.0);
    EXPECT_EQ (pass.state.w2, 0.0);
}

TEST (ZarvoFilters, DirectFormIIsTheTextbookRecursion)
{
    const BiquadCoefficients c { 0.3, -0.2, 0.1, -0.5, 0.25 };
    DirectFormI state;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int n = 0; n < 64; ++n)
    {
        const double x = std::cos (n * 0.21);
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        EXPECT_EQ (state.process (x, c), y);
    }
}

// |H| of the sixth-order Chebyshev II low-pass with a 9 dB stop band, from a reference design
// (tools/filter_reference.py), at the normalised frequencies below.
TEST (ZarvoFilters, ChebyshevIIMatchesTheReferenceDesign)
{
    const double frequencies[] = { 0.0, 0.02, 0.05, 0.1, 0.2, 0.24, 0.26, 0.3, 0.4, 0.45, 0.49 };
    const struct { double cutoff; double magnitudes[11]; } cases[] = {
        { 0.25, { 1, 1, 0.999999999999, 0.99999999347, 0.999435624853, 0.855353089652, 0.189848164554,
                  0.0630588055206, 0.151173265587, 0.21431617022, 0.349296086647 } },
        { 0.125, { 1, 0.999999999999, 0.99999994728, 0.997705557227, 0.316248543148, 0.32988286802,
                   0.268825028897, 0.0982935457698, 0.253151455922, 0.330720695528, 0.353867315197 } },
        { 0.0625, { 1, 0.999999995357, 0.996928008025, 0.252804962935, 0.0352687317832, 0.10794918961,
                    0.160705833798, 0.237659322076, 0.331432646725, 0.349268520054, 0.354595237392 } },
        { 0.3, { 1, 1, 1, 0.99999999988, 0.999995938494, 0.999804992169, 0.998236017396, 0.354813389234,
                 0.334726221485, 0.0942865229514, 0.344355135446 } },
    };

    for (const auto& c : cases)
    {
        ChebyshevIILowPass f;
        // The arguments are order, sample rate, cutoff in the rate's unit, and stop-band
        // attenuation in dB.
        f.setup (6, 1.0, c.cutoff, 9.0);
        ASSERT_EQ (f.getNumSections(), 3);
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_TRUE (polesInsideUnitCircle (f.getSection (s)));
            // b2/b0 = 1 means the product of the zeros is 1, as for a conjugate pair lying on the
            // unit circle.
            EXPECT_NEAR (f.getSection (s).b2 / f.getSection (s).b0, 1.0, 1e-12); // zeros on the unit circle
        }

        const auto h = impulseResponse ([&] (double x) { return f.processSample (x); }, 1 << 14);
        // A 9 dB stop band caps the magnitude at 10^(−9/20) ≈ 0.3548, the value the stop-band
        // entries approach.
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR (magnitudeAt (h, frequencies[i]), c.magnitudes[i], 1e-7)
                << "cutoff " << c.cutoff << " at " << frequencies[i];
    }
}

TEST (ZarvoFilters, ChebyshevIIAtTheNyquistCutoffIsAFinitePassThrough)
{
    // Oversampling factor 1: cutoff (0.5 × rate) / (1 × rate) on a unit rate.
    for (double cutoff : { 0.5, 0.75, 0.0, -1.0, std::nan ("") })
    {
        ChebyshevIILowPass f;
        // Cutoffs at or beyond Nyquist, as well as zero, negative and NaN cutoffs, must each yield
        // finite coefficients that pass the input through almost unchanged.
        f.setup (6, 1.0, cutoff, 9.0);
        for (int s = 0; s < f.getNumSections(); ++s)
        {
            const auto& c = f.getSection (s);
            for (double v : { c.b0, c.b1, c.b2, c.a1, c.a2 })
                EXPECT_TRUE (std::isfinite (v));
        }
        for (int n = 0; n < 16; ++n)
        {
            const double x = std::sin (n * 1.3);
            EXPECT_NEAR (f.processSample (x), x, 1e-20) << cutoff;
        }
    }

    // Just below the Nyquist frequency the design is still finite and stable.
    ChebyshevIILowPass f;
    f.setup (6, 1.0, 0.4999, 9.0);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE (polesInsideUnitCircle (f.getSection (s)));
}

TEST (ZarvoFilters, ChebyshevIIOddOrdersAndReset)
{
    for (int order : { 1, 3, 5 })
    {
        ChebyshevIILowPass f;
        f.setup (order, 48000.0, 6000.0, 20.0);
        EXPECT_EQ (f.getNumSections(), (order + 1) / 2);
        const auto h = impulseResponse ([&] (double x) { return f.processSample (x); }, 1 << 14);
        EXPECT_NEAR (magnitudeAt (h, 0.0), 1.0, 1e-9);
        // At 6000 Hz the gain must be at most 10^(−20/20) = 0.1 with a 1e-6 relative margin, so
        // the cutoff is where the stop band begins.
        EXPECT_LE (magnitudeAt (h, 6000.0 / 48000.0), std::pow (10.0, -20.0 / 20.0) * (1 + 1e-6));
        EXPECT_LE (magnitudeAt (h, 0.5), 0.1 + 1e-6);
    }

    ChebyshevIILowPass f;
    f.setup (6, 1.0, 0.25, 9.0);
    const double first = f.processSample (1.0);
    for (int n = 0; n < 10; ++n)
        f.processSample (0.3);
    // reset must clear every section's state; otherwise the response to the 0.3 inputs would leak
    // into the next output.
    f.reset();
    EXPECT_EQ (f.processSample (1.0), first);
}
