#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// One preset of an amplifier model: the parameter state it restores (the parameter tree's XML with one
// UserCabSettings child) and whether it belongs to the user's own preset file.
struct PresetSetting
{
    juce::String name;
    std::shared_ptr<juce::XmlElement> state;
    bool isUserPreset = false;
};

// Fills name and state from one preset element (a factory preset of a description, or a Preset of the
// user preset file): the name from its `name` attribute, the state as a deep copy of its first child element.
// An element without a child element has no state to restore: it is left alone and false is returned, and
// the callers skip it. isUserPreset is not touched.
bool readPresetSetting (PresetSetting& preset, const juce::XmlElement& element);
