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
