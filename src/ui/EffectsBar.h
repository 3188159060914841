#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The pedal board: six pedals with their knobs, footswitches and LEDs, bound to the effect parameters. For now
// a flat 1600 x 460 area; its own drawing and controls come with the bar itself.
class EffectsBar : public juce::Component
{
public:
    explicit EffectsBar (juce::AudioProcessorValueTreeState& valueTreeState);
    ~EffectsBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsBar)
};
