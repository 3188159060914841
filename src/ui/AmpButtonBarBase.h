#pragma once

#include "ui/ClipLed.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// What every amplifier knob bar has: the processor, its parameter tree, the clip LED on the processor's input
// meter, and the way its knobs are set up.
class AmpButtonBarBase : public juce::Component
{
public:
    AmpButtonBarBase (juce::AudioProcessorValueTreeState& valueTreeState, ZarvoAudioProcessor& processor);
    ~AmpButtonBarBase() override;

    void resized() override {}

    // A filmstrip knob bound to the parameter `parameterId`, made a visible child of the bar.
    void setupKnob (juce::Slider& knob,
                    const juce::String& parameterId,
                    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment);

    ClipLed& getClipLed() noexcept { return clipLed; }

protected:
    ZarvoAudioProcessor* audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    ClipLed clipLed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBarBase)
};
