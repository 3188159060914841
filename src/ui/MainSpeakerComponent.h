#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The cabinet view: the cabinet picture with the two microphones, the crossfader and the cabinet and
// microphone choices. For now a flat area covering the design; its own drawing and controls come with the
// view itself (it finds the cabinet model through the processor of the parameter tree).
class MainSpeakerComponent : public juce::Component
{
public:
    explicit MainSpeakerComponent (juce::AudioProcessorValueTreeState& valueTreeState);
    ~MainSpeakerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSpeakerComponent)
};
