/*
 * On the pedal board, toggle buttons paint nothing and each knob paints the pedal filmstrip frame
 * for its position.
 */
#include "lookandfeel/EffectsLookAndFeel.h"

void EffectsLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) {}

void EffectsLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                           float, float, juce::Slider&)
{
    drawKnobFrame (g, knobSetPrefix, sliderPosProportional);
}
