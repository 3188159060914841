#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// The amplifier view: the current model's picture with the knob bar and the clip LED. For now a flat area
// covering the design; its own drawing and controls come with the view itself.
class MainAmpComponent : public juce::Component
{
public:
    MainAmpComponent (juce::AudioProcessorValueTreeState& valueTreeState, ZarvoAudioProcessor& processor);
    ~MainAmpComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    ZarvoAudioProcessor* audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAmpComponent)
};
