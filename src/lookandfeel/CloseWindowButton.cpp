#include "lookandfeel/CloseWindowButton.h"

CloseWindowButton::CloseWindowButton() : juce::Button ("close")
{
    // The framework's button takes its name as its text too; this one has none.
    setButtonText ({});

    // Two strokes across the unit square; scaled to the button when painted.
    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
    cross.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.15f);
    cross.setUsingNonZeroWinding (true);

    normalPath = cross;
    toggledPath = cross;
}

CloseWindowButton::~CloseWindowButton() = default;

juce::Rectangle<float> CloseWindowButton::getCrossArea() const
{
    const auto h = getHeight();
    return juce::Rectangle<int> ((getWidth() - h) / 2, 0, h, h).toFloat().reduced (0.3f * (float) h);
}

void CloseWindowButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    auto colour = buttonColour;
    if (! isEnabled() || shouldDrawButtonAsDown) // isEnabled also answers false under a disabled parent
        colour = colour.withAlpha (dimmedAlpha);

    const auto& path = getToggleState() ? toggledPath : normalPath;
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;

    g.setColour (colour);
    g.fillPath (path, path.getTransformToScaleToFit (getCrossArea(), true));
}
