#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace snapshot
{
// Writes the image as a PNG file, replacing the file; reports a failure on the standard error and returns false.
bool writePng (const juce::Image& image, const juce::File& file);

// Paints a component and its children at (x, y) of the graphics context, clipped to the component's size.
void paintAt (juce::Graphics& g, juce::Component& component, int x, int y);
} // namespace snapshot
