#pragma once

#include "engine/effects/LofiDelayLine.h"

namespace zarvo::test
{
// A stand-in for the built-in lo-fi delay response, in the same form: a mono 24-bit WAV at 192 kHz with
// 1920 frames. It is a causal one-pole low-pass (a corner near 1.5 kHz); after the convolution's
// normalisation and the line's +4 dB its largest gain is about 0.63, so full feedback decays.
LofiResponseData lofiResponseFixture();

// Frames of the fixture once the convolution has resampled it to 48 kHz.
constexpr int lofiResponseFramesAt48k = 480;
} // namespace zarvo::test
