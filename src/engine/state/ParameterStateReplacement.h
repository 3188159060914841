#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>

// Makes `newState` (a preset's or a restored state's parameter document, as a value tree) the parameter tree,
// under the tree's lock; the framework then sets every parameter from its entry. The parameters named in
// `keptIds`, and every parameter the new state has no entry for, keep their current values: their entries are
// set to (or given) the current value first. Left to itself the framework would reset a parameter without an
// entry to its default.
void replaceParameterState (juce::AudioProcessorValueTreeState& parameterTree,
                            juce::ValueTree newState,
                            std::initializer_list<const char*> keptIds = {});
