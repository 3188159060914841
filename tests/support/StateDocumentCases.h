#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace zarvo::test
{
// One state a host may hand back to the plug-in: a saved document with its model, its preset number and its
// editor size (or none) chosen.
struct StateDocumentCase
{
    const char* what;
    int ampNr;
    int presetNr;
    juce::Point<int> editorSize; // (0, 0): no lastSize element
};

// `base` (a document the plug-in saved, without a lastSize element) made into the case's document, laid out the
// way the plug-in writes it: the editor size after the parameters, before the cabinet and MIDI elements.
inline juce::XmlElement stateDocumentFor (const juce::XmlElement& base, const StateDocumentCase& c)
{
    juce::XmlElement document (base);
    document.setAttribute ("AmpNr", c.ampNr);
    document.setAttribute ("presetNr", c.presetNr);
    if (! c.editorSize.isOrigin())
    {
        auto* size = new juce::XmlElement ("lastSize");
        size->setAttribute ("width", c.editorSize.x);
        size->setAttribute ("height", c.editorSize.y);
        document.insertChildElement (size, document.getNumChildElements() - 2);
    }
    return document;
}
} // namespace zarvo::test
