#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Storage options of every per-user file this program keeps: the shared settings file (suffix ".settings")
// and the per-model user preset files. All of them sit side by side in one folder.
juce::PropertiesFile::Options makeZarvoFileOptions (const juce::String& filenameSuffix);
