#pragma once

#include "engine/midi/MidiMappingList.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

// The parts of the saved plug-in state document that the processor adds to its parameter tree, and the checks
// a restored document passes before it becomes the parameter tree. A state comes from a host or a settings
// file: outside input, read without trusting any of it.
namespace PluginStateDocument
{
static constexpr const char* ampNrAttribute = "AmpNr";
static constexpr const char* presetNrAttribute = "presetNr";
static constexpr const char* userMidiSettingsTag = "UserMidiSettings";
static constexpr const char* midiMappingTag = "MidiMapping";
static constexpr const char* lastSizeType = "lastSize";

// The editor keeps its size within these (and opens at the default size when none was saved).
static constexpr int minEditorWidth = 800;
static constexpr int minEditorHeight = 450;
static constexpr int maxEditorWidth = 1600;
static constexpr int maxEditorHeight = 900;
static constexpr int defaultEditorWidth = 1200;
static constexpr int defaultEditorHeight = 675;

inline int clampEditorWidth (int width) { return juce::jlimit (minEditorWidth, maxEditorWidth, width); }
inline int clampEditorHeight (int height) { return juce::jlimit (minEditorHeight, maxEditorHeight, height); }

// A saved size as the editor may take it: the width within its limits, the height within its limits and at
// 16:9 to that width (a height within a pixel of it, as the constrainer's rounding leaves it, is kept).
juce::Point<int> fitEditorSize (int width, int height);

// A saved size attribute read as an int the way the value tree turns text into one; a number that is not
// finite reads as 0. Nothing outside the int range gets through.
int readEditorSizeValue (const juce::var& value);

// Deletes every child element whose tag equals `tag` ignoring letter case.
void removeChildrenIgnoringCase (juce::XmlElement& parent, const char* tag);

// The UserMidiSettings element: one MidiMapping per mapping in list order, attributes ccNr, chNr, parameterName.
std::unique_ptr<juce::XmlElement> writeUserMidiSettings (const std::vector<MidiMapping>& mappings);

// One MidiMapping entry as saved: numbers read the way C atoi reads them (0 when missing), the parameter's
// identifier as it stands (empty when missing).
struct SavedMidiMapping
{
    juce::String parameterName;
    int ccNr = 0;
    int chNr = 0;
};

// The entries of the first UserMidiSettings child of `root` (tag compared ignoring case; later ones are
// ignored), children tagged exactly MidiMapping, in order.
std::vector<SavedMidiMapping> readUserMidiSettings (const juce::XmlElement& root);

// Makes a restored parameter document safe to become the parameter tree. A parameter entry (any child with an
// id) whose value is not a finite number is left out (the framework would set the parameter to NaN; left out, the parameter keeps its
// value), and a saved editor size outside 800x450 .. 1600x900 is brought into that range.
void sanitiseParameterDocument (juce::XmlElement& root);
} // namespace PluginStateDocument
