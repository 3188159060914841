#pragma once

#include "ui/PlaceholderPainting.h"

class ZarvoAudioProcessor;

// The MIDI mapping panel on a dark veil that covers the whole editor; a click on the veil outside the panel hides
// it. For now the panel is a flat 900 x 660 area; its contents come with the panel itself.
class MidiSettingsFullScreenContainer : public VeiledPanelPlaceholder
{
public:
    explicit MidiSettingsFullScreenContainer (ZarvoAudioProcessor& processor);
    ~MidiSettingsFullScreenContainer() override;

private:
    ZarvoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsFullScreenContainer)
};
