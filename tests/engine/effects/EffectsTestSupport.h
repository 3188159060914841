/*
 * Helpers shared by the effects tests: they build reproducible test signals, drive any stage that
 * has `process (juce::AudioBuffer<float>&)` over them in fixed-size blocks, and measure what comes
 * out. runMono is the link between them, since the generators feed it and rms, peak, allFinite and
 * toDecibels judge its result.
 */
#pragma once

#include "support/ProcessorFixture.h"

#include <cmath>
#include <vector>

namespace zarvo::test
{
// Runs any stage with a `process (juce::AudioBuffer<float>&)` over a mono signal in blocks of `block`
// samples and returns what comes out.
template <typename Stage>
std::vector<float> runMono (Stage& stage, const std::vector<float>& input, int block)
{
    // The output is the same length as the input, and each block's result is copied back at that
    // block's own start offset.
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (1, block);
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        // The last block holds only the remainder: 1000 samples in blocks of 512 give one block of
        // 512 and one of 488.
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
        // With avoidReallocating true, shrinking to a short last block keeps the memory. Old
        // contents are not kept, which does not matter because the copy below overwrites all n
        // samples.
        buffer.setSize (1, n, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, n);
        // The stage works in place, so afterwards the buffer holds its output.
        stage.process (buffer);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (std::ptrdiff_t) start);
    }
    return out;
}

inline std::vector<float> constantSignal (size_t length, float value) { return std::vector<float> (length, value); }

inline std::vector<float> sineSignal (size_t length, double frequency, double amplitude, double rate = 48000.0)
{
    std::vector<float> out (length);
    for (size_t i = 0; i < length; ++i)
        out[i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate));
    return out;
}

inline std::vector<float> noiseSignal (size_t length, float amplitude, juce::int64 seed)
{
    // The same seed gives the same sequence, so a test sees the same noise on every run. nextFloat
    // in [0, 1) maps to [-amplitude, amplitude).
    juce::Random random (seed);
    std::vector<float> out (length);
    for (auto& s : out)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

inline double rms (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += (double) x[i] * (double) x[i];
    // The range from start to start + length must lie inside x. A length of zero divides by zero.
    return std::sqrt (sum / (double) length);
}

inline float peak (const std::vector<float>& x, size_t start = 0, size_t length = SIZE_MAX)
{
    float p = 0.0f;
    // Any length that reaches past the end, including the SIZE_MAX default, scans to the end. For
    // size 10 and start 4, 6 samples are left, so end is 10. With start 12 the loop never runs and
    // the result is 0.
    const size_t end = length >= x.size() - std::min (start, x.size()) ? x.size() : start + length;
    for (size_t i = start; i < end; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (auto s : x)
        if (! std::isfinite (s))
            return false;
    return true;
}

// This is an amplitude ratio, hence the factor 20: a gain of 0.1 gives -20 dB and a gain of 0
// gives minus infinity.
inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace zarvo::test
