#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark default look-and-feel of the standalone application: the window, the wrapper's options menu, its
// audio and MIDI settings dialog and the alert windows are drawn by the framework in these colours. It draws
// nothing itself; the editor brings its own look-and-feels.
class StandaloneWindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 background = 0xff1a1a1a; // window, menus, widget backgrounds, combo outlines
    static constexpr juce::uint32 field = 0xff111111;      // combo boxes, lists and text buttons

    StandaloneWindowLookAndFeel();
};
