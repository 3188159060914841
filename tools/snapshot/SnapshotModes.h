#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One mode of ZarvoSnapshot: a name, its arguments as the usage shows them, what it draws, and the function
// that draws it. A mode returns the program's exit code and reports its own errors on the standard error.
struct SnapshotMode
{
    const char* name;
    const char* arguments;
    const char* description;
    int (*run) (const juce::StringArray& arguments);
};

// The contact sheet of the controls: knobs of every set at several positions, buttons in their states, toggles,
// the close button, combo boxes, an open popup menu, the crossfader and the font.
int drawControlsSheet (const juce::StringArray& arguments);

// The whole editor of a real processor at a size, with a model, a preset and views or panels shown.
int drawEditor (const juce::StringArray& arguments);
