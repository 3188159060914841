/*
 * Starts from the framework's dark scheme with its widget background replaced, then overrides
 * single colour ids for the window, menus, combo boxes, lists and text buttons.
 */
#include "standalone/StandaloneWindowLookAndFeel.h"

StandaloneWindowLookAndFeel::StandaloneWindowLookAndFeel()
{
    auto scheme = getDarkColourScheme();
    scheme.setUIColour (ColourScheme::UIColour::widgetBackground, juce::Colour (background));
    setColourScheme (scheme);

    // Set after the scheme, because applying a scheme resets every colour id.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (background));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (background));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (background));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (field));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (field));
    setColour (juce::TextButton::buttonColourId, juce::Colour (field));
}
