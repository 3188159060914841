/*
 * Gives a slider the look and two-way parameter binding shared by every filmstrip knob, then makes
 * it a visible child of its parent.
 */
#include "ui/AttachedKnob.h"

void setupAttachedKnob (juce::Component& parent,
                        juce::Slider& knob,
                        juce::AudioProcessorValueTreeState& valueTreeState,
                        const juce::String& parameterId,
                        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setComponentID (parameterId);
    // Drops any earlier attachment before the new one is built, so the knob is never bound by two
    // at once.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, parameterId, knob);
    parent.addAndMakeVisible (knob);
}
