#include "ui/MidiSettingsFullScreenContainer.h"

MidiSettingsFullScreenContainer::MidiSettingsFullScreenContainer (ZarvoAudioProcessor& p)
    : VeiledPanelPlaceholder ("MidiSettingsFullScreenContainer", 900, 660, juce::Colour (0xff1f2b33)), processor (p)
{
}

MidiSettingsFullScreenContainer::~MidiSettingsFullScreenContainer() = default;
