#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// How long an impulse response goes on sounding, as the output of a convolution does once its input stops:
// for every 10 dB below the response's whole energy (down to 150 dB), the time from which the rest of the
// response holds less than that. A signal that played through the response at some level leaves, that long
// after it stops, a remainder about that many decibels below that level (the remainder's share of the energy,
// which is what a broadband signal such as a guitar through an amplifier hears of it).
//
// Worked out once per response, where the response is read (never on the audio thread); a plain value.
struct ResponseTail
{
    static constexpr int numSteps = 16;
    static constexpr double stepDb = 10.0;

    // seconds[k]: from this time on, the rest holds less than 10^-k of the energy (seconds[0] is 0).
    std::array<float, numSteps> seconds {};
    // The whole response, heard beyond the table's last step.
    float length = 0.0f;

    // The response's channels at `sampleRate`; the longest-sounding channel counts.
    static ResponseTail of (const juce::AudioBuffer<float>& response, double sampleRate);

    // How long after the input stops the remainder stays within `belowDb` of the level it played at
    // (interpolated between the steps; 0 for 0 dB or less, the whole length beyond the table).
    double secondsFor (double belowDb) const noexcept;

    // The tail of whichever of two responses sounds longer, at every level (alternatives, or two played side
    // by side).
    static ResponseTail longest (const ResponseTail& a, const ResponseTail& b) noexcept;
    // Two responses one after the other: at every level their times add up (a little more than the chain's
    // own tail, which is shorter than the sum).
    static ResponseTail inSeries (const ResponseTail& a, const ResponseTail& b) noexcept;
};

// A ResponseTail that one thread publishes and any other reads, without locks. A reader that meets a
// publication half way through gets a mixture of the old and the new figures, each of them real.
class AtomicResponseTail
{
public:
    void store (const ResponseTail& tail) noexcept;
    ResponseTail load() const noexcept;

private:
    std::array<std::atomic<float>, ResponseTail::numSteps> seconds {};
    std::atomic<float> length { 0.0f };
};
