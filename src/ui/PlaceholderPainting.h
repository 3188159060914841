#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Views whose own drawing comes later show a flat area with their name, so the layout around them can be
// seen and tested meanwhile.
inline void paintPlaceholder (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, const juce::String& name)
{
    g.setColour (fill);
    g.fillRect (area);
    g.setColour (juce::Colour (0xfff2f2f2));
    g.setFont (28.0f);
    g.drawText (name, area, juce::Justification::centred, false);
}
