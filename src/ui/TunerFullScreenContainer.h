#pragma once

#include "ui/PlaceholderPainting.h"

class ZarvoAudioProcessor;

// The tuner panel on a dark veil that covers the whole editor; a click on the veil outside the panel hides
// it. For now the panel is a flat 1000 x 360 area; its contents come with the panel itself.
class TunerFullScreenContainer : public VeiledPanelPlaceholder
{
public:
    explicit TunerFullScreenContainer (ZarvoAudioProcessor& processor);
    ~TunerFullScreenContainer() override;

private:
    ZarvoAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerFullScreenContainer)
};
