/*
 * Builds one mono test signal, a 0.25-amplitude 220 Hz sine broken by a series of bad-input
 * stretches, each followed by enough tone to measure recovery. The constructor lays out the
 * stretches, each starting a third of a block into a block, or exactly on a block boundary for a
 * NaN block, and records where the reference level is taken. play sends the same signal to every
 * channel through playThrough and asks bypassedAt for each block. expectRecovery then checks the
 * returned outputs for non-finite samples and compares the first channel's level after each
 * stretch with the reference.
 */
#include "support/BadInputScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarvo::test
{
const char* nameOf (BadInput kind)
{
    switch (kind)
    {
        case BadInput::oneNaN: return "one NaN";
        case BadInput::onePlusInfinity: return "one +Inf";
        case BadInput::oneMinusInfinity: return "one -Inf";
        case BadInput::blockOfNaN: return "a block of NaN";
        case BadInput::halfSecondOfNaN: return "0.5 s of NaN";
        case BadInput::tenToTheThirty: return "values of 1e30";
        case BadInput::largestFloat: return "values of the largest float";
        case BadInput::tenToTheTwenty: return "values of 1e20";
        case BadInput::denormals: return "denormals";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

namespace
{
size_t lengthOf (BadInput kind, double rate, int block)
{
    switch (kind)
    {
        case BadInput::oneNaN:
        case BadInput::onePlusInfinity:
        case BadInput::oneMinusInfinity: return 1;
        case BadInput::blockOfNaN: return (size_t) block;
        // At 48 kHz a half second of NaN is 24000 samples, and the default 50 ms is 2400.
        case BadInput::halfSecondOfNaN: return (size_t) (0.5 * rate);
        default: return (size_t) (0.05 * rate);
    }
}

float badSample (BadInput kind, float tone, size_t i)
{
    // Large values take the sign of the tone sample they replace, so they follow the waveform's
    // polarity, and a zero sample gives a positive sign.
    const float sign = tone < 0.0f ? -1.0f : 1.0f;
    switch (kind)
    {
        case BadInput::onePlusInfinity: return std::numeric_limits<float>::infinity();
        case BadInput::oneMinusInfinity: return -std::numeric_limits<float>::infinity();
        case BadInput::tenToTheThirty: return sign * 1.0e30f;
        case BadInput::largestFloat: return sign * std::numeric_limits<float>::max();
        case BadInput::tenToTheTwenty: return sign * 1.0e20f;
        // The sign alternates with the sample index, so neighbouring denormals have opposite
        // signs.
        case BadInput::denormals: return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min();
        default: return std::numeric_limits<float>::quiet_NaN();
    }
}
} // namespace

BadInputScript::BadInputScript (double sampleRate, int blockSize, const std::vector<BadInput>& kinds,
                                bool bypassDuringBadInput, double recovery)
    : rate (sampleRate), block (blockSize), bypass (bypassDuringBadInput), recoverySeconds (recovery)
{
    window = (size_t) (0.25 * rate);
    margin = (size_t) (0.05 * rate);
    // Rounds a position up to the next block boundary. With block 512, 72000 becomes 72192.
    const auto toBlock = [this] (size_t i) { return (i + (size_t) block - 1) / (size_t) block * (size_t) block; };

    // The tone settles (the start's mute and fade, the pedals' and the delay's build-up) before its level is taken.
    size_t position = (size_t) (1.5 * rate);
    // At 48 kHz the window is 12000 and the margin 2400, so the reference quarter second starts at
    // 57600 and ends one margin before 72000.
    referenceStart = position - window - margin;
    for (const auto kind : kinds)
    {
        // Lone samples land inside a block, a block of NaN fills one exactly.
        size_t start = toBlock (position) + (kind == BadInput::blockOfNaN ? 0 : (size_t) block / 3);
        const size_t end = start + lengthOf (kind, rate, block);
        stretches.push_back ({ kind, start, end });
        // The next stretch comes after the recovery time, one measurement window and one margin.
        // With a 2 s recovery at 48 kHz, a lone NaN at 72362 ends at 72363, and the next position
        // is 182763.
        position = end + (size_t) (recoverySeconds * rate) + window + margin;
    }

    // The signal ends at the final position, so the last stretch also gets its full recovery,
    // window and margin.
    input.resize (position);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / rate);
    for (const auto& s : stretches)
        for (size_t i = s.start; i < s.end; ++i)
            input[i] = badSample (s.kind, input[i], i);
}

bool BadInputScript::bypassedAt (size_t blockStart) const
{
    if (! bypass)
        return false;
    const size_t blockEnd = blockStart + (size_t) block;
    for (const auto& s : stretches)
        if (blockEnd + margin > s.start && blockStart < s.end + margin)
            return true;
    return false;
}

Signals BadInputScript::play (juce::AudioProcessor& processor, int channels) const
{
    // At least one channel is played, even when channels is zero or negative.
    const Signals inputs ((size_t) std::max (channels, 1), input);
    return playThrough (processor, inputs, block, [this] (size_t start) { return bypassedAt (start); });
}

double BadInputScript::rmsDb (const std::vector<float>& x, size_t from, size_t length) const
{
    double sum = 0.0;
    for (size_t i = from; i < from + length && i < x.size(); ++i)
        sum += (double) x[i] * (double) x[i];
    // The sum is divided by the full length even when x ends early, and the 1e-30 keeps silence at
    // about -300 dB instead of the log of zero. The tone itself reads about -15.05 dB.
    return 10.0 * std::log10 (sum / (double) length + 1.0e-30);
}

void BadInputScript::expectRecovery (const Signals& outputs, const std::string& setting) const
{
    ASSERT_FALSE (outputs.empty());
    for (size_t ch = 0; ch < outputs.size(); ++ch)
    {
        size_t bad = 0, first = 0;
        for (size_t i = 0; i < outputs[ch].size(); ++i)
            if (! std::isfinite (outputs[ch][i]) && bad++ == 0)
                first = i;
        EXPECT_EQ (bad, 0u) << setting << ": channel " << ch << ", first at " << (double) first / rate << " s";
    }

    const auto& out = outputs.front();
    const double before = rmsDb (out, referenceStart, window);
    EXPECT_GT (before, -40.0) << setting << ": the tone did not play before the bad input";
    for (const auto& s : stretches)
    {
        const size_t from = s.end + (size_t) (recoverySeconds * rate);
        const double after = rmsDb (out, from, window);
        EXPECT_NEAR (after, before, 3.0) << setting << ", " << nameOf (s.kind) << (bypass ? " while bypassed" : "")
                                         << ": level " << recoverySeconds << " s after the tone resumed";
    }
}
} // namespace zarvo::test
