#pragma once

#include "engine/DspBase.h"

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

    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::unique_ptr<juce::Reverb> reverb;
    juce::Reverb::Parameters reverbParameters;
    bool resetDone = false;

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
