#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// Builds the processor's 38 parameters. Every parameter made through the two factories is also
// offered for MIDI mapping (appended to the processor's mappableParameterIds).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (ZarvoAudioProcessor& processor);

std::unique_ptr<juce::AudioParameterFloat> createFloatParameter (ZarvoAudioProcessor& processor,
                                                                 const juce::String& id,
                                                                 const juce::String& name);

std::unique_ptr<juce::AudioParameterBool> createBoolParameter (ZarvoAudioProcessor& processor,
                                                               const juce::String& id,
                                                               const juce::String& name,
                                                               bool defaultValue);
