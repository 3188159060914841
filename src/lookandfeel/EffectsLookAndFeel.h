#pragma once

#include "lookandfeel/AmpLookAndFeelBase.h"

// The pedal board: knobs from the pedal filmstrip whatever the amplifier model, and footswitches that draw
// nothing (they are click areas over the footswitches of the pedal-board picture). Otherwise the framework's
// dark defaults: nothing of AmpLookAndFeel.
class EffectsLookAndFeel : public AmpLookAndFeelBase
{
public:
    EffectsLookAndFeel() = default;
    ~EffectsLookAndFeel() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    static constexpr const char* knobSetPrefix = "PEDALKNOB00";
};
