/*
 * Checks the window close button by painting it. The tests cover its name and empty text, the
 * square its cross is fitted into for several sizes, that nothing outside that square is drawn,
 * and the dimmed alpha used while pressed or disabled. crossCases fixes the expected square for
 * each size, and centreAlpha reads a pixel covered by both strokes to measure how opaque the cross
 * is.
 */
#include "lookandfeel/CloseWindowButton.h"
#include "support/ImageProbes.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// A button size and the whole-pixel square its cross must fit; for 60x30 the side is 0.4 x 30 =
// 12, placed at x (60 - 12) / 2 = 24 and y (30 - 12) / 2 = 9.
struct CrossCase
{
    int width;
    int height;
    juce::Rectangle<int> square;
};

// The cross keeps square proportions, centred across the button, 0.4 of its height on a side.
const CrossCase crossCases[] = {
    { 40, 40, { 12, 12, 16, 16 } },
    { 60, 30, { 24, 9, 12, 12 } },
    { 100, 50, { 40, 15, 20, 20 } },
};

// Opaque background, so pixels the button leaves alone keep exactly this colour.
const juce::Colour behind (0xff2050a0);

// 0xff or near it means a full-strength cross; lower values mean a dimmed one.
int centreAlpha (const juce::Image& image, juce::Rectangle<int> square)
{
    // The pixel just above and left of the centre is inside both strokes.
    return image.getPixelAt (square.getCentreX() - 1, square.getCentreY() - 1).getAlpha();
}

// The button is named close but shows no text.
TEST (CloseWindowButton, IsANamelessButtonCalledClose)
{
    CloseWindowButton button;
    EXPECT_EQ (button.getName(), "close");
    EXPECT_TRUE (button.getButtonText().isEmpty());
}

TEST (CloseWindowButton, FillsALightCrossIntoACentredSquareAndNothingElse)
{
    for (const auto& c : crossCases)
    {
        CloseWindowButton button;
        button.setSize (c.width, c.height);
        const auto where = std::to_string (c.width) + "x" + std::to_string (c.height);
        // getCrossArea is in floats; rounded, it must equal the table's square.
        EXPECT_EQ (button.getCrossArea().toNearestInt(), c.square) << where;

        const auto image = paintComponent (button);
        // The box around all non-transparent pixels must lie in the square and be at most one
        // pixel smaller on each axis, which leaves room for anti-aliased edges.
        const auto cross = boundsOfPixels (image);
        EXPECT_TRUE (c.square.contains (cross)) << where << ": " << cross.toString();
        EXPECT_LE (c.square.getWidth() - cross.getWidth(), 1) << where << ": " << cross.toString();
        EXPECT_LE (c.square.getHeight() - cross.getHeight(), 1) << where << ": " << cross.toString();

        const auto centre = image.getPixelAt (c.square.getCentreX() - 1, c.square.getCentreY() - 1);
        EXPECT_GE (centre.getAlpha(), 0xfe) << where;
        // The colour is compared at full alpha, so an alpha of 0xfe does not fail the colour
        // check.
        EXPECT_EQ (centre.withAlpha ((juce::uint8) 0xff), juce::Colour (0xfff2f2f2)) << where;

        // Between the arms, at the middle of each edge of the square, the background shows.
        EXPECT_EQ (image.getPixelAt (c.square.getCentreX(), c.square.getY()).getAlpha(), 0) << where;
        EXPECT_EQ (image.getPixelAt (c.square.getX(), c.square.getCentreY()).getAlpha(), 0) << where;
    }
}

// Painted over the opaque colour, every pixel outside the 60x30 case's square must keep it
// exactly.
TEST (CloseWindowButton, NeverDrawsABackground)
{
    CloseWindowButton button;
    button.setSize (60, 30);
    const auto image = paintComponent (button, behind);
    const juce::Rectangle<int> square (24, 9, 12, 12);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (! square.contains (x, y))
                ASSERT_EQ (image.getPixelAt (x, y), behind) << x << "," << y;
}

TEST (CloseWindowButton, DimsWhenDisabledItselfOrThroughAParentAndWhilePressedButNotUnderTheMouse)
{
    const juce::Rectangle<int> square (12, 12, 16, 16);
    juce::Component parent;
    CloseWindowButton button;
    parent.setSize (40, 40);
    button.setSize (40, 40);
    parent.addAndMakeVisible (button);

    // Normal and hover states draw the cross at full strength.
    EXPECT_GE (centreAlpha (paintComponent (button), square), 0xfe);

    button.setState (juce::Button::buttonOver);
    EXPECT_GE (centreAlpha (paintComponent (button), square), 0xfe) << "hover";

    button.setState (juce::Button::buttonDown);
    // While pressed, the cross is dimmed to about 0x99.
    EXPECT_NEAR (centreAlpha (paintComponent (button), square), 0x99, 1) << "down";
    button.setState (juce::Button::buttonNormal);

    button.setEnabled (false);
    EXPECT_NEAR (centreAlpha (paintComponent (button), square), 0x99, 1) << "disabled";
    button.setEnabled (true);

    // Disabling only the parent dims the button too.
    parent.setEnabled (false);
    EXPECT_NEAR (centreAlpha (paintComponent (button), square), 0x99, 1) << "parent disabled";
    parent.setEnabled (true);

    // Toggling changes no pixel.
    const auto untoggled = paintComponent (button);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (countDifferentPixels (paintComponent (button), untoggled), 0) << "the toggled cross is the same cross";
}
} // namespace
