#pragma once

#include "engine/DspBase.h"

#include <atomic>
#include <limits>
#include <memory>

// The framework's reverb at the host rate, run on the output channels after the conversion back.
class ReverbPedal : public ZarvoDspBase<float>
{
public:
    ReverbPedal();
    ~ReverbPedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // A new reverb for the host rate, replacing the previous one.
    void prepare (double hostSampleRate);

    // One host block through the reverb with the knob settings (stereo with two or more channels).
    void process (juce::AudioBuffer<float>& buffer);

    // Clears the tails once per switch-off.
    void resetOnce();

    // Switching in from silence: the reverb's input swells in over a few milliseconds, so its wet signal
    // grows in rather than starting with the steps of its delay lines filling.
    void startSwell() noexcept;

    // The reverb settings for time, tone and mix (each 0..1).
    static juce::Reverb::Parameters settingsFor (float time, float tone, float mix);

    // How the reverb goes on sounding once its input stops, for the knobs as they are now, at the rate it
    // was prepared for (nothing before its first preparation). Any thread.
    struct Decay
    {
        // The loudest its wet signal gets over the level of a steady input (minus infinity without any).
        double wetGainDb = -std::numeric_limits<double>::infinity();
        // What it passes of its input as it is.
        double dryGain = 1.0;
        // How fast the wet signal falls once the input has stopped, decibels per second.
        double dbPerSecond = std::numeric_limits<double>::infinity();
    };
    Decay decay() const noexcept;
    static Decay decayFor (float time, float tone, float mix, double rate) noexcept;

    // Above the estimate of its wet level from the combs alone: the all-pass stages lift some frequencies
    // (by up to 4.4 dB each, about 3 dB each on average), and the wet signal peaks well above its average. Full-scale
    // white noise straight into the framework's reverb ended up to 21 dB above the plain estimate (at the
    // shortest time; 16 dB at the longest), a guitar or noise through the amplifier and cabinet up to 13 dB.
    static constexpr double wetAllowanceDb = 22.0;

    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::unique_ptr<juce::Reverb> reverb;
    juce::Reverb::Parameters reverbParameters;
    bool resetDone = false;
    // The rate the reverb runs at (0 before the first preparation).
    std::atomic<double> preparedRate { 0.0 };

    static constexpr double lowestRate = 3000.0;
    static constexpr double highestRate = 768000.0;
    static constexpr double swellSeconds = 0.005;
    // The framework reverb's dry gain is its dry level times this.
    static constexpr float dryScaleFactor = 2.0f;

private:
    void processRange (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void processSwelling (juce::AudioBuffer<float>& buffer, float dryGain) noexcept;

    static constexpr int swellPieceLength = 1024;
    juce::AudioBuffer<float> swellCopy;
    int swellLength = 1;
    int swellPosition = 1;
};
