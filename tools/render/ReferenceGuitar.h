#pragma once

#include <vector>

namespace zarvo::render
{
// A synthesised clean guitar played straight into the input (a DI signal): plucked strings (an extended
// Karplus-Strong model with pick position, string damping and palm muting) through a pickup-like filter.
// Deterministic: the same rate and length always give the same samples, on any machine that rounds
// floating point the usual way. Peak at -12 dBFS.
enum class GuitarPhrase
{
    // About 14 s: single notes across the neck, four power chords, eight palm-muted eighths, an open
    // E chord strummed, a lead line high on the neck.
    full,
    // About 3 s of the same playing (low and high single notes, a power chord, palm mutes, the open
    // chord): short enough for tests that render many presets.
    excerpt
};

std::vector<float> synthesiseGuitar (GuitarPhrase phrase, double sampleRate = 48000.0);

// The peak level every phrase is scaled to.
constexpr double guitarPeakDb = -12.0;
} // namespace zarvo::render
