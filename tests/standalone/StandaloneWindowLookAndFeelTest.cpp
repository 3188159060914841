#include "standalone/StandaloneWindowLookAndFeel.h"
#include "support/ImageProbes.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// The colour at a point of a component painted with the look-and-feel set on it; a negative coordinate counts
// from the far edge (a component may lay itself out anew for the look-and-feel).
juce::Colour paintedColour (juce::Component& component, juce::LookAndFeel& lookAndFeel, juce::Point<int> at)
{
    component.setLookAndFeel (&lookAndFeel);
    const auto image = paintComponent (component, juce::Colours::magenta);
    component.setLookAndFeel (nullptr);
    return image.getPixelAt (at.x < 0 ? image.getWidth() + at.x : at.x, at.y < 0 ? image.getHeight() + at.y : at.y);
}
} // namespace

// What the wrapper's settings dialog, its options menu and the alert windows are made of, painted: the dark
// backgrounds and the darker fields.
TEST (StandaloneWindowLookAndFeel, WindowsMenusAndFieldsArePaintedInTheTwoDarkShades)
{
    StandaloneWindowLookAndFeel lookAndFeel;
    const juce::Colour background (StandaloneWindowLookAndFeel::background), field (StandaloneWindowLookAndFeel::field);

    juce::ComboBox combo;
    combo.setBounds (0, 0, 200, 30);
    EXPECT_EQ (paintedColour (combo, lookAndFeel, { 20, 15 }), field);

    juce::ListBox list;
    list.setBounds (0, 0, 200, 100);
    EXPECT_EQ (paintedColour (list, lookAndFeel, { 100, 50 }), field);

    juce::TextButton button;
    button.setBounds (0, 0, 120, 30);
    EXPECT_EQ (paintedColour (button, lookAndFeel, { 60, 15 }), field);

    // An alert window lays itself out on the display it would appear on: painted only where there is one.
    EXPECT_EQ (lookAndFeel.findColour (juce::AlertWindow::backgroundColourId), background);
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        juce::AlertWindow alert ("Are you sure?", "Do you want to delete it?", juce::MessageBoxIconType::QuestionIcon);
        alert.setBounds (0, 0, 300, 150);
        EXPECT_EQ (paintedColour (alert, lookAndFeel, { -8, -8 }), background);
    }

    const auto menu = paintInto (200, 100, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 200, 100); });
    EXPECT_EQ (menu.getPixelAt (100, 50), background);

    // The window and the wrapper's settings dialog take their background from here.
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), background);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId), background);
    EXPECT_EQ (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::UIColour::widgetBackground),
               background);
    // The rest of the dark scheme stays: light text on the dark faces.
    EXPECT_GT (lookAndFeel.findColour (juce::Label::textColourId).getBrightness(), 0.8f);
}
