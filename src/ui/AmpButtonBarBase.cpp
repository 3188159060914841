#include "ui/AmpButtonBarBase.h"

#include "engine/ZarvoAudioProcessor.h"
#include "ui/AttachedKnob.h"

AmpButtonBarBase::AmpButtonBarBase (juce::AudioProcessorValueTreeState& tree, ZarvoAudioProcessor& processor)
    : audioProcessor (&processor), valueTreeState (tree)
{
    clipLed.setMeterSource (&processor.levelMeterSource);
    clipLed.setComponentID ("clipLed");
    // Hidden for good: a clip shows as the fading image the LED leaves in its place.
    addAndMakeVisible (clipLed);
    clipLed.setVisible (false);
}

AmpButtonBarBase::~AmpButtonBarBase() = default;

void AmpButtonBarBase::setupKnob (juce::Slider& knob,
                                  const juce::String& parameterId,
                                  std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
{
    setupAttachedKnob (*this, knob, valueTreeState, parameterId, attachment);
}
