#pragma once

#include "support/HostedPlugin.h"

#include <string>
#include <vector>

namespace zarvo::test
{
// What a careless or broken host, or a plug-in before this one, may send instead of the guitar.
enum class BadInput
{
    oneNaN,
    onePlusInfinity,
    oneMinusInfinity,
    blockOfNaN,
    halfSecondOfNaN,
    tenToTheThirty,   // 50 ms of the tone's sign times 1e30
    largestFloat,     // 50 ms of the tone's sign times the largest float
    tenToTheTwenty,   // 50 ms of the tone's sign times 1e20: played through before, and must stay so
    denormals         // 50 ms of the smallest denormal numbers, alternating in sign
};

const char* nameOf (BadInput kind);

// A steady tone (220 Hz, peak -12 dBFS, on every input channel) played through a processor, broken by each of
// the bad inputs in turn, each followed by the tone for long enough to measure whether the sound came back.
// With `bypassDuringBadInput` the host's bypass is on from shortly before each bad stretch until shortly after.
class BadInputScript
{
public:
    BadInputScript (double rate, int block, const std::vector<BadInput>& kinds, bool bypassDuringBadInput,
                    double recoverySeconds = 2.0);

    // Plays the whole script through `processor` (the processor itself or a hosted instance) with `channels`
    // input channels carrying the same signal.
    Signals play (juce::AudioProcessor& processor, int channels) const;

    // Expects every output sample finite and, for each bad input, the level of the first output channel over a
    // quarter second from `recoverySeconds` after the tone resumed within 3 dB of its level before the first.
    void expectRecovery (const Signals& outputs, const std::string& setting) const;

    std::vector<float> input;

private:
    struct Stretch
    {
        BadInput kind;
        size_t start = 0, end = 0;
    };

    bool bypassedAt (size_t blockStart) const;
    double rmsDb (const std::vector<float>& x, size_t from, size_t length) const;

    double rate;
    int block;
    bool bypass;
    double recoverySeconds;
    size_t referenceStart = 0, window = 0, margin = 0;
    std::vector<Stretch> stretches;
};
} // namespace zarvo::test
