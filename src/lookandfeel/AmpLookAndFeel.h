#pragma once

#include "lookandfeel/AmpLookAndFeelBase.h"

class ISoundSettingsChanged;

// The editor's look-and-feel: flat dark button and combo-box faces in the embedded font, popup rows without a
// tick or icon column and with centred text, toggle buttons and linear-slider thumbs drawn from pictures, and
// rotary knobs drawn from the filmstrip of the current amplifier model. Message thread only.
//
// Whoever sets it on a component takes it off again before it is destroyed: see OwnedLookAndFeel.
class AmpLookAndFeel : public AmpLookAndFeelBase
{
public:
    AmpLookAndFeel();
    ~AmpLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    static constexpr juce::uint32 buttonShadowColour = 0xff111111;
    static constexpr juce::uint32 buttonFaceColour = 0xff343434;
    static constexpr juce::uint32 comboBackgroundColour = 0xff111111;
    static constexpr juce::uint32 popupBackgroundColour = 0xff1a1a1a;
    static constexpr juce::uint32 lightTextColour = 0xfff2f2f2;

    juce::Image sliderThumb;

    // Asked at every knob paint for the current amplifier model, whose knob set the knob shows (not owned; the
    // owner sets it before the first knob is painted). While it is null, or has no current model, knobs draw
    // nothing.
    ISoundSettingsChanged* soundSettingsSource = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpLookAndFeel)
};
