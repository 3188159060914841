#include "ui/TunerFullScreenContainer.h"

TunerFullScreenContainer::TunerFullScreenContainer (ZarvoAudioProcessor& p)
    : VeiledPanelPlaceholder ("TunerFullScreenContainer", 1000, 360, juce::Colour (0xff2e1f33)), processor (p)
{
}

TunerFullScreenContainer::~TunerFullScreenContainer() = default;
