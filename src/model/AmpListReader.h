#pragma once

#include "model/SoundSettings.h"

#include <functional>
#include <memory>
#include <vector>

// Gives the deciphered description stored under a file name of the amp list, or null when there is none
// or it does not decipher to an XML document.
using DescriptionSource = std::function<std::unique_ptr<juce::XmlElement> (const juce::String& fileName)>;

// Reads the amp list (the text of "amps.xml") and one SoundSettings per Amp entry whose description can be
// read, in list order. An entry whose description cannot be had, or lacks a required element, is left out
// with one "WARNING: " line naming its file; the later models then move up one place.
std::vector<std::shared_ptr<SoundSettings>> readAmpList (const juce::String& ampListText, const DescriptionSource& source);
