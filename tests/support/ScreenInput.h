#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarvo::test::screen
{
// The X display as a user meets it, for windows that belong to another framework copy (a hosted plug-in's
// view): pointer moves and clicks through the X server's test extension, and what the screen shows. The
// libraries are loaded when first needed; without a display or the extension each call reports failure.

// Moves the pointer to `point` (screen coordinates).
bool moveTo (juce::Point<int> point);
// Presses and releases the left button where the pointer is.
bool click();

// What the screen shows in `area` (a null image when it cannot be read), and a fingerprint of its pixels (0
// when they cannot be read).
juce::Image capture (juce::Rectangle<int> area);
juce::uint64 fingerprint (juce::Rectangle<int> area);

// Whether a top-level window titled `title` is on the screen (mapped), whichever program shows it.
bool isWindowShowing (const juce::String& title);
} // namespace zarvo::test::screen
