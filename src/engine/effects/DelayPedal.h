#pragma once

#include "engine/DspBase.h"
#include "engine/effects/LofiDelayLine.h"

#include <memory>

// The lo-fi delay: up to one second, every repeat darker than the last.
class DelayPedal : public ZarvoDspBase<float>
{
public:
    DelayPedal();
    ~DelayPedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // Makes a new delay line on the processor's convolution queue, replacing the previous one.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);
    void clearTails();

    std::atomic<float>* feedbackValue = nullptr;
    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::unique_ptr<LofiDelayLine> delayLine;

    // The response every pass goes through; the built-in one unless a test gives another.
    LofiResponseData response;
};

// The built-in lo-fi response from the embedded resources; empty when it is missing.
LofiResponseData getBuiltInLofiResponse();
