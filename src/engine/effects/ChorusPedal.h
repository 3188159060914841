#pragma once

#include "engine/DspBase.h"

#include <juce_dsp/juce_dsp.h>

// The framework's chorus with a fixed 20 ms centre delay and no feedback, plus a small make-up gain
// that grows with the mix.
class ChorusPedal : public ZarvoDspBase<float>
{
public:
    ChorusPedal();
    ~ChorusPedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

    // Switching in: the delay line still holds what it heard when it was last in, which would come out 20 ms
    // after the switch. It starts empty instead, and its wet signal swells in once the line has filled.
    void restart();

    // Rate knob to Hz: the lower half of the knob covers 0.1 to 1 Hz, the upper half 1 to 5 Hz.
    static float rateInHz (float knob);

    juce::dsp::Chorus<float> chorus;
    juce::dsp::Gain<float> makeUpGain;
    std::atomic<float>* rateValue = nullptr;
    std::atomic<float>* depthValue = nullptr;
    std::atomic<float>* mixValue = nullptr;

    // The longest the chorus reads behind its input: the 20 ms centre delay plus the deepest modulation.
    static constexpr double wetDelaySeconds = 0.025;

private:
    int wetDelaySamples = 0;
    int samplesSinceRestart = 0;
};
