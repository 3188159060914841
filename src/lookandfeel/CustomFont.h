#pragma once

#include <juce_graphics/juce_graphics.h>

// The one font of the interface, made from the embedded Work Sans on first use (any thread may be first) and
// kept until the process ends. It has the framework's default height 14: callers copy it and set their own
// height on the copy (a font's data is copied on write, so the shared font keeps its height).
const juce::Font& getCustomFont();
