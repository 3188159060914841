#pragma once

#include <cmath>

// What the host hands in is made safe before anything keeps it (the tuner, the bypass delay line, the chain):
// one NaN or infinity from a broken plug-in earlier in the chain would otherwise settle in a filter's memory
// and stay there, and a value near the largest float overflows the first filter that squares or boosts it.
// A sample that is not a number, or is infinite, counts as silence; a finite one beyond `limit` (60 dB above
// full scale, far beyond any signal a guitar track carries, far below where any stage overflows) is held at
// it, with its sign. Everything within the limit passes untouched, so ordinary input is bit-exact.
namespace HostInputGuard
{
static constexpr float limit = 1000.0f;

// In place, on the audio thread. The common block needs one comparison per sample, counted without a branch
// so that the compiler vectorises it; only a block that holds a bad sample is gone through again.
inline void makeSafe (float* samples, int numSamples) noexcept
{
    int outside = 0;
    for (int i = 0; i < numSamples; ++i)
        outside += std::abs (samples[i]) <= limit ? 0 : 1; // NaN fails the comparison
    if (outside == 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        if (! (std::abs (x) <= limit))
            samples[i] = std::isfinite (x) ? std::copysign (limit, x) : 0.0f;
    }
}
} // namespace HostInputGuard
