/*
 * Tests the input filters built by makeInputFilter: the variant chosen for each input type, the
 * one-pole high-pass variant's cutoff and coefficients, and the gain-only variant that squares its
 * knob. The two shelf variants are checked against their frequency and gain curves, written out
 * again here, and for poles inside the unit circle and the expected magnitude at DC, Nyquist and
 * the corner. Responses are measured from impulse responses at 384 kHz. A last test checks that
 * knob values outside 0..1, and NaN, act exactly like the clamped value.
 */
#include "engine/amp/InputFilters.h"
#include "support/ResponseMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using zarvo::test::impulseResponse;
using zarvo::test::magnitudeAt;

namespace
{
constexpr double pi = 3.14159265358979323846;
// Every filter here runs at 384000 Hz.
constexpr int rate = 384000;

// The curves of the shelf variants as the filter family defines them, written out again.
double mesaFrequency (double v)
{
    return -9.19313961905175 * v + v * v * (std::pow (209.054691904321, v) * 1.09965224877834e-21)
           + 166.996875220576 / (0.0362499002619686 + v) + 0.00214917755903875 * std::pow (v, 6) + 393.178403183687;
}
double mesaGain (double v)
{
    return (3.67302525738676 * v - 36.7316847846717) / (std::pow (1.08197967906607 * v, 0.530518300496681) + 0.612194197731186);
}
double marshallFrequency (double v)
{
    return 1549.7708267355 * v / std::exp (std::pow (v, std::pow (0.0183815986072618, v) * 1002.99272966155 + 1.25096632097358))
           + std::pow (0.0178004541663901, std::sqrt (v)) * 14100.0610855761 + 899.938927087152;
}
double marshallGain (double v)
{
    return -64.0000102624155 / std::exp (std::pow (0.936511286733256 * v, 0.389489311829953)) + std::pow (1.10075302780872, v);
}

// The filter works in place on its argument, so the lambda passes x through processSample and
// returns the result.
std::vector<double> responseOf (InputFilter& f, int length)
{
    return impulseResponse ([&] (double x) { f.processSample (x); return x; }, length);
}

// Thirteen knob positions, denser near both ends.
const double knobSweep[] = { 0.0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 1.0 };
} // namespace

TEST (InputFilters, TheInputTypeChoosesTheVariant)
{
    // Types 0, 4, 7 and −1 all give the same high-pass variant; any type outside 1..3 falls back
    // to it.
    const struct { int type; const char* name; } cases[] = { { 0, "GuitarKit" }, { 1, "Fender" }, { 2, "Marshall" },
                                                             { 3, "Mesa" },      { 4, "GuitarKit" }, { 7, "GuitarKit" },
                                                             { -1, "GuitarKit" } };
    for (const auto& c : cases)
    {
        auto f = makeInputFilter (c.type, rate, 0.5);
        const char* got = dynamic_cast<InputFilterFender*> (f.get()) != nullptr     ? "Fender"
                          : dynamic_cast<InputFilterMarshall*> (f.get()) != nullptr ? "Marshall"
                          : dynamic_cast<InputFilterMesa*> (f.get()) != nullptr     ? "Mesa"
                          : dynamic_cast<InputFilterGuitarKit*> (f.get()) != nullptr ? "GuitarKit"
                                                                                     : "?";
        EXPECT_STREQ (got, c.name) << c.type;
        EXPECT_EQ (f->sampleRate, rate);
    }

    // Defaults before any setValue: frequencies of 10 and 8 for two of the variants, and a value
    // of 1 for the gain-only one.
    EXPECT_EQ (InputFilterGuitarKit().frequency, 10.0);
    EXPECT_EQ (InputFilterMesa().frequency, 8.0);
    EXPECT_EQ (InputFilterFender().value, 1.0);
}

TEST (InputFilters, GuitarKitIsAOnePoleHighPassAtItsKnobCutoff)
{
    for (double x : knobSweep)
    {
        InputFilterGuitarKit f;
        f.sampleRate = rate;
        f.setValue (x);
        // The cutoff falls quadratically from 4000 Hz at knob 0 to 600 Hz at knob 1; at 0.5 it is
        // 0.25·3400 + 600 = 1450, checked below.
        const double fc = (1 - x) * (1 - x) * 3400 + 600;
        EXPECT_DOUBLE_EQ (f.frequency, fc);
        // C = e^(−2π·fc/rate), with the ratio taken in float as the filter itself takes it, since
        // the coefficients are compared exactly.
        const double C = std::exp (-2 * pi * (double) ((float) fc / (float) rate));
        EXPECT_EQ (f.highPass.b0, (1 + C) / 2);
        EXPECT_EQ (f.highPass.b1, -(1 + C) / 2);
        EXPECT_EQ (f.highPass.a1, C);
        EXPECT_LT (std::abs (f.highPass.a1), 1.0); // the pole inside the unit circle

        const auto h = responseOf (f, 1 << 16);
        const double w = 2 * pi * fc / rate;
        // Closed-form magnitude of this one-pole high-pass at ω = 2π·fc/rate, which the measured
        // response must match within 1e-6.
        const double corner = (1 + C) / 2 * std::sqrt (2 * (1 - std::cos (w)) / (1 - 2 * C * std::cos (w) + C * C));
        EXPECT_NEAR (magnitudeAt (h, 0.0), 0.0, 1e-6) << x;
        // At Nyquist (b0 − b1)/(1 + a1) = (1 + C)/(1 + C) = 1, and at DC b0 + b1 = 0.
        EXPECT_NEAR (magnitudeAt (h, 0.5), 1.0, 1e-6) << x;
        EXPECT_NEAR (magnitudeAt (h, fc / rate), corner, 1e-6) << x;
    }
    InputFilterGuitarKit f;
    f.sampleRate = rate;
    f.setValue (0.5);
    EXPECT_DOUBLE_EQ (f.frequency, 1450.0);
}

TEST (InputFilters, FenderIsTheSquareOfTheKnob)
{
    for (double x : knobSweep)
    {
        InputFilterFender f;
        f.sampleRate = rate;
        f.setValue (x);
        // The variant stores x² and scales each sample by it: 0.7 at knob 0.5 becomes 0.175.
        EXPECT_DOUBLE_EQ (f.value, x * x);
        double s = 0.7;
        f.processSample (s);
        EXPECT_DOUBLE_EQ (s, 0.7 * x * x);
    }
}

TEST (InputFilters, ShelvesFollowTheirCurvesWithPolesInsideTheUnitCircle)
{
    for (const bool mesa : { true, false })
        for (double x : knobSweep)
        {
            std::unique_ptr<InputFilterShelf> f;
            if (mesa)
                f = std::make_unique<InputFilterMesa>();
            else
                f = std::make_unique<InputFilterMarshall>();
            f->sampleRate = rate;
            f->setValue (x);

            // The curves take v = 10x², from 0 to 10.
            const double v = 10 * x * x;
            const double freq = mesa ? mesaFrequency (v) : marshallFrequency (v);
            const double gain = mesa ? mesaGain (v) : marshallGain (v);
            EXPECT_NEAR (f->frequency, freq, 1e-9 * freq) << x;
            EXPECT_NEAR (f->value, gain, 1e-9) << x;

            const auto& c = f->shelf.coefficients;
            // |a2| < 1 together with |a1| < 1 + a2 is the stability triangle that puts both biquad
            // poles inside the unit circle.
            EXPECT_LT (std::abs (c.a2), 1.0) << x;
            EXPECT_LT (std::abs (c.a1), 1.0 + c.a2) << x;

            const auto h = responseOf (*f, 1 << 17);
            const double tolerance = 1e-4; // relative, also covers the tiny offset that keeps denormals away
            // A low shelf of this gain: 10^(gain/20) at DC, unity at Nyquist and half the decibel
            // gain, 10^(gain/40), at the corner frequency.
            EXPECT_NEAR (magnitudeAt (h, 0.0) / std::pow (10.0, gain / 20), 1.0, tolerance) << (mesa ? "mesa " : "marshall ") << x;
            EXPECT_NEAR (magnitudeAt (h, 0.5), 1.0, tolerance) << x;
            EXPECT_NEAR (magnitudeAt (h, freq / rate) / std::pow (10.0, gain / 40), 1.0, tolerance) << x;
        }
}

TEST (InputFilters, TabledShelfValues)
{
    // Curve values at three knob positions, rounded to two places, so each check allows about a
    // hundredth; at x = 1 one shelf moves to 20000 Hz with almost 0 dB of gain.
    const struct { double x, mesaF, mesaG, marshallF, marshallG; } cases[] = {
        { 0.0, 5000.0, -60.0, 15000.0, -63.0 },
        { 0.5, 436.56, -11.94, 1069.63, -14.62 },
        { 1.0, 20000.0, -0.0003, 899.98, -3.25 },
    };
    for (const auto& c : cases)
    {
        InputFilterMesa mesa;
        InputFilterMarshall marshall;
        mesa.sampleRate = marshall.sampleRate = rate;
        mesa.setValue (c.x);
        marshall.setValue (c.x);
        EXPECT_NEAR (mesa.frequency, c.mesaF, 0.6) << c.x;
        EXPECT_NEAR (mesa.value, c.mesaG, 0.006) << c.x;
        EXPECT_NEAR (marshall.frequency, c.marshallF, 0.6) << c.x;
        EXPECT_NEAR (marshall.value, c.marshallG, 0.006) << c.x;
    }
}

TEST (InputFilters, KnobValuesOutsideZeroToOneAreClamped)
{
    for (int type = 0; type < 4; ++type)
    {
        // Values above 1 must act like 1, while negatives and NaN must act like 0, both in the
        // stored values and in processed samples.
        const struct { double given, same; } cases[] = { { 1.5, 1.0 }, { 40.0, 1.0 }, { -0.3, 0.0 }, { std::nan (""), 0.0 } };
        for (const auto& c : cases)
        {
            auto a = makeInputFilter (type, rate, c.given);
            auto b = makeInputFilter (type, rate, c.same);
            EXPECT_EQ (a->frequency, b->frequency) << type << " " << c.given;
            EXPECT_EQ (a->value, b->value) << type << " " << c.given;
            double s1 = 0.25, s2 = 0.25;
            // 100 samples from the same start must stay finite and equal, so the clamped filter's
            // state evolves exactly like the in-range one.
            for (int n = 0; n < 100; ++n)
            {
                a->processSample (s1);
                b->processSample (s2);
                ASSERT_TRUE (std::isfinite (s1));
                EXPECT_EQ (s1, s2);
            }
        }
    }
}
