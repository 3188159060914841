#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace zarvo::test
{
// Records what a processor makes of a steady tone (110 Hz with four harmonics, peak -12 dBFS, on every input
// channel) block by block, and measures the switches thrown between blocks.
//
// A click is the largest sample-to-sample step of the output after a 5 kHz high-pass, from the switch until
// the sound is steady again, against the largest such step in a steady stretch of the same sound on either
// side (a ramp or a cross-fade reads about 0 dB). The peak over the same stretch is measured against the
// louder steady side, and the longest silence in it (60 dB below that side's peak).
class SwitchClickRecorder
{
public:
    SwitchClickRecorder (double sampleRate, int blockSize);

    // Plays `seconds` of the tone (whole blocks) through the processor, bypassed or not, and keeps the first
    // two output channels.
    void play (juce::AudioProcessor& processor, double seconds, bool bypassed = false);

    // Samples recorded so far: where a switch thrown now takes effect.
    size_t now() const noexcept { return left.size(); }

    struct Transition
    {
        double clickDb = 0.0;
        double peakDb = 0.0;
        double silenceMs = 0.0;
    };

    // The switch thrown at `at`, between the steady stretch of `steadySeconds` that ends there and the one that
    // starts `transitionSeconds` later.
    Transition measure (size_t at, double steadySeconds, double transitionSeconds);

    const double rate;
    const int block;

private:
    float toneSample();

    std::vector<float> left, right;
    std::vector<double> stepsLeft, stepsRight;
    juce::int64 phase = 0;
};
// A switch as it was thrown: there at one moment, back at another.
struct ThrownSwitch
{
    std::string name;
    size_t there = 0;
    size_t back = 0;
    bool designedMute = false; // the switch starts the amplifier's designed mute: its silence is checked too
};

// Measures every switch both ways and expects no click above +6 dB, no peak more than 1 dB above the louder
// steady side and, for the designed mute, its silence (the amplifier's 200 ms less the 20 to 40 ms its
// responses and the cabinet's take to ring 60 dB down after it has faded out). Returns the table of what was
// measured: click and peak in dB each way, and the silences in ms.
std::string expectNoClicks (SwitchClickRecorder& recorder, const std::vector<ThrownSwitch>& switches,
                            double steadySeconds, double transitionSeconds);
} // namespace zarvo::test
