#pragma once

#include "engine/DspBase.h"

#include <juce_dsp/juce_dsp.h>

// The framework's compressor at a fixed ratio of 4, with a threshold and make-up gain that follow one
// compression knob.
class CompressorPedal : public ZarvoDspBase<float>
{
public:
    CompressorPedal();
    ~CompressorPedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

    // While the pedal is out: its level detector keeps following the signal, which passes untouched, so
    // that switching the pedal in meets the gain reduction it would have now rather than an empty detector
    // (which would let the make-up gain through at full and pump).
    void keepWarm (const juce::AudioBuffer<float>& buffer);

    juce::dsp::Compressor<float> compressor;
    juce::dsp::Gain<float> makeUpGain;
    std::atomic<float>* compressionValue = nullptr;

    static constexpr float ratio = 4.0f;
    static constexpr float attackMs = 60.0f;
    static constexpr float releaseMs = 75.0f;
    static constexpr float unreachableThresholdDb = 600.0f;

private:
    juce::AudioBuffer<float> warmCopy;
};
