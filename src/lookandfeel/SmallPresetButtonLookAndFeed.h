#pragma once

#include "lookandfeel/AmpLookAndFeel.h"

// The top bar's preset buttons: AmpLookAndFeel with the embedded font at height 12, whatever the button's height.
class SmallPresetButtonLookAndFeed : public AmpLookAndFeel
{
public:
    SmallPresetButtonLookAndFeed() = default;
    ~SmallPresetButtonLookAndFeed() override = default;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
