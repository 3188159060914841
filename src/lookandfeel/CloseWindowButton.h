#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A light cross on no background: the close button of the tuner and MIDI panels, and of windows drawn by
// AmpLookAndFeel. The cross keeps square proportions and sits centred in the button's height; it is dimmed
// while the button (or a parent) is disabled and while it is pressed. The owner listens for clicks.
class CloseWindowButton : public juce::Button
{
public:
    CloseWindowButton();
    ~CloseWindowButton() override;

    // Where the cross is drawn: a square as high as the button, centred across it, reduced by 0.3 of the
    // height on every side.
    juce::Rectangle<float> getCrossArea() const;

    static constexpr juce::uint32 crossColour = 0xfff2f2f2;
    static constexpr juce::uint8 dimmedAlpha = 0x99;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour buttonColour { crossColour };
    juce::Path normalPath;
    juce::Path toggledPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseWindowButton)
};
