#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The dry/wet mix of an EQ band: the processed block (the wet signal) scaled by `mix`, plus the dry copy its
// owner put into `dryBuffer` beforehand, scaled by 1 - `mix`. The gains take a new value at once.
class DryWetDsp : public juce::dsp::ProcessorBase
{
public:
    DryWetDsp();
    ~DryWetDsp() override;

    // Sizes the dry buffer for the channels and maximum block size it is prepared with.
    void prepare (const juce::dsp::ProcessSpec& spec) override;

    // The context's output block holds the wet signal; the dry signal is mixed into it.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    void reset() override;

    // The wet proportion, stored with release order by the owner before it calls process.
    std::atomic<float> mix { 0.5f };
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float> wetGain;
    juce::SmoothedValue<float> dryGain;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetDsp)
};
