#pragma once

#include <array>
#include <cmath>

// Our filter layer: the few published designs the tube model, the input filters and the overdrive need,
// one channel, processed one double at a time and in place. Designs allocate nothing and may run on any
// thread; a filter's processing belongs to the audio thread.
namespace ZarvoFilters
{
// One first-order section y = b0·x + b1·x1 + a1·y1. The pole C = e^(−2π·fc/fs) takes fc/fs in single
// precision, so the tube and circuit models keep their published coefficients bit for bit.
struct OnePole
{
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    double x1 = 0.0, y1 = 0.0;

    static double pole (double cutoffHz, double sampleRate) noexcept;

    // y = (1 − C)·x + C·y1
    void setLowPass (double cutoffHz, double sampleRate) noexcept;
    // y = ((1 + C)/2)·x − ((1 + C)/2)·x1 + C·y1
    void setHighPass (double cutoffHz, double sampleRate) noexcept;

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = 0.0; }
};

// One biquad's coefficients, already divided by a0.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Audio EQ Cookbook shelves. `slope` is the shelf slope S (1 is the steepest without overshoot).
BiquadCoefficients designLowShelf (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept;
BiquadCoefficients designHighShelf (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept;

// Direct form II: w = x − a1·w1 − a2·w2 + 1e-25, y = b0·w + b1·w1 + b2·w2. The tiny offset keeps the
// recursion out of denormal numbers through long silences.
struct DirectFormII
{
    double w1 = 0.0, w2 = 0.0;

    double process (double x, const BiquadCoefficients& c) noexcept
    {
        const double w = x - c.a1 * w1 - c.a2 * w2 + 1e-25;
        const double y = c.b0 * w + c.b1 * w1 + c.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    void reset() noexcept { w1 = w2 = 0.0; }
};

// Direct form I: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2.
struct DirectFormI
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process (double x, const BiquadCoefficients& c) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }
};

// One biquad section with its state; starts as a pass-through with a cleared state.
template <class State = DirectFormII>
struct Biquad
{
    BiquadCoefficients coefficients;
    State state;

    void process (double& sample) noexcept { sample = state.process (sample, coefficients); }
    double processSample (double x) noexcept { return state.process (x, coefficients); }
    void reset() noexcept { state.reset(); }
};

template <class State = DirectFormII>
struct LowShelf : Biquad<State>
{
    void setup (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept
    {
        this->coefficients = designLowShelf (sampleRate, frequencyHz, gainDb, slope);
    }
};

template <class State = DirectFormII>
struct HighShelf : Biquad<State>
{
    void setup (double sampleRate, double frequencyHz, double gainDb, double slope) noexcept
    {
        this->coefficients = designHighShelf (sampleRate, frequencyHz, gainDb, slope);
    }
};

// Chebyshev type II low-pass of up to six poles: analog prototype with its stop-band edge at the
// cutoff, bilinear transform with pre-warping, a cascade of second-order sections in direct form II,
// each section at unity gain at DC. A cutoff at or above the Nyquist frequency leaves no band to stop:
// the design is then a pass-through instead of an overflow of the pre-warping tangent.
class ChebyshevIILowPass
{
public:
    static constexpr int maxOrder = 6;
    static constexpr int maxSections = (maxOrder + 1) / 2;

    // order 1..6 (clamped); cutoffHz relative to sampleRate; stopBandDb > 0.
    void setup (int order, double sampleRate, double cutoffHz, double stopBandDb) noexcept;

    double processSample (double x) noexcept
    {
        for (int i = 0; i < numSections; ++i)
            x = states[(size_t) i].process (x, sections[(size_t) i]);
        return x;
    }

    void process (double& sample) noexcept { sample = processSample (sample); }

    // A block in place, section by section (each section's state stays in registers); the same results as
    // processSample on every sample in turn.
    void processBlock (double* samples, int numSamples) noexcept;

    void reset() noexcept;

    int getNumSections() const noexcept { return numSections; }
    const BiquadCoefficients& getSection (int index) const noexcept { return sections[(size_t) index]; }

private:
    std::array<BiquadCoefficients, maxSections> sections {};
    std::array<DirectFormII, maxSections> states {};
    int numSections = 0;
};
} // namespace ZarvoFilters
