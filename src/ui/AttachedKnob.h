#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Sets up a filmstrip knob of the amplifier bar or the pedal board: a rotary knob without a text box, bound to
// its parameter in both directions by a framework attachment (stored in `attachment`, replacing any earlier
// one), which also gives it the parameter's range and step; then a visible child of `parent`. The knob's
// component ID is the parameter ID, so tools and tests find it by name.
void setupAttachedKnob (juce::Component& parent,
                        juce::Slider& knob,
                        juce::AudioProcessorValueTreeState& valueTreeState,
                        const juce::String& parameterId,
                        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment);
