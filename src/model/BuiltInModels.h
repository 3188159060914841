#pragma once

#include "model/SoundSettings.h"

#include <memory>
#include <vector>

// The built-in data the processor reads once when it is created, taken from the embedded resource table.

// The embedded cabinet setup, deciphered: its root element, or null (after one "WARNING: " line) when it
// cannot be had.
std::unique_ptr<juce::XmlElement> readBuiltInCabSetup();

// One built-in amplifier-model description by its file name in the amp list, deciphered, or null.
std::unique_ptr<juce::XmlElement> readBuiltInDescription (const juce::String& fileName);

// The amplifier models named by the embedded amp list, in list order (see readAmpList).
std::vector<std::shared_ptr<SoundSettings>> readBuiltInAmpModels();
