#include "model/SoundSettings.h"

SoundSettings::SoundSettings() = default;

SoundSettings::SoundSettings (const juce::XmlElement&)
{
    // The description reader arrives with the settings model.
}
