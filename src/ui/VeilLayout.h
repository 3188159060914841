#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where a panel of the given size lies on a veil of the given area: centred, never above or left of it (a veil
// smaller than the panel shows its top-left part).
inline juce::Rectangle<int> centredOnVeil (juce::Rectangle<int> veil, int panelWidth, int panelHeight)
{
    return { juce::jmax (0, (veil.getWidth() - panelWidth) / 2), juce::jmax (0, (veil.getHeight() - panelHeight) / 2),
             panelWidth, panelHeight };
}

// Whether a mouse event seen by the veil happened on the veil itself, outside its panel. The panel takes the
// clicks inside it, so the veil normally only sees the ones outside; this also holds for an event passed on
// from elsewhere.
inline bool isOnVeilOutside (juce::Component& veil, const juce::Component& panel, const juce::MouseEvent& event)
{
    return ! panel.getBounds().contains (event.getEventRelativeTo (&veil).getPosition());
}
