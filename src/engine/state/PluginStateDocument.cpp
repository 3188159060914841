/*
 * Writes and checks the parts of the saved state that the processor adds. Editor sizes are clamped
 * and held at 16:9, and size text is read without leaving the int range. Mappings are written one
 * child each and read back with 0 for missing numbers. Parameter entries whose value is not finite
 * are removed. Each loop that deletes children takes the next sibling before deleting the current
 * one.
 */
#include "engine/state/PluginStateDocument.h"

#include "model/XmlReading.h"

#include <cmath>
#include <limits>

namespace PluginStateDocument
{
juce::Point<int> fitEditorSize (int width, int height)
{
    const int w = clampEditorWidth (width);
    // Example: width 2000 becomes 1600, so 16:9 wants 900; a saved height of 700 is more than a
    // pixel off and becomes 900.
    const double heightAt16to9 = w * 9.0 / 16.0;
    int h = clampEditorHeight (height);
    if (std::abs (h - heightAt16to9) > 1.0)
        h = clampEditorHeight (juce::roundToInt (heightAt16to9));
    return { w, h };
}

int readEditorSizeValue (const juce::var& value)
{
    if (value.isString())
        return value.toString().getIntValue();

    const double number = value;
    if (! std::isfinite (number))
        return 0;
    // Other values become a double, which is clamped to the int range before the cast so no
    // out-of-range double is converted.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

void removeChildrenIgnoringCase (juce::XmlElement& parent, const char* tag)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->getTagName().equalsIgnoreCase (tag))
            parent.removeChildElement (child, true);
        child = next;
    }
}

std::unique_ptr<juce::XmlElement> writeUserMidiSettings (const std::vector<MidiMapping>& mappings)
{
    auto settings = std::make_unique<juce::XmlElement> (userMidiSettingsTag);
    for (const auto& mapping : mappings)
    {
        auto* element = settings->createNewChildElement (midiMappingTag);
        element->setAttribute ("ccNr", mapping.ccNr);
        element->setAttribute ("chNr", mapping.chNr);
        // A mapping with no parameter is saved with an empty parameterName.
        element->setAttribute ("parameterName", mapping.parameter != nullptr ? mapping.parameter->paramID : juce::String());
    }
    return settings;
}

std::vector<SavedMidiMapping> readUserMidiSettings (const juce::XmlElement& root)
{
    std::vector<SavedMidiMapping> entries;
    const auto* settings = XmlReading::findChildIgnoringCase (&root, userMidiSettingsTag);
    if (settings == nullptr)
        return entries;

    for (const auto* element : XmlReading::childElements (*settings))
    {
        // The tag must match exactly here, so a mapping child tagged in another letter case is
        // skipped.
        if (! XmlReading::hasTagExactly (*element, midiMappingTag))
            continue;

        SavedMidiMapping entry;
        entry.ccNr = XmlReading::intAttribute (*element, "ccNr", 0);
        entry.chNr = XmlReading::intAttribute (*element, "chNr", 0);
        entry.parameterName = element->getStringAttribute ("parameterName");
        entries.push_back (entry);
    }
    return entries;
}

namespace
{
// Brings one saved size attribute into range; an attribute in range is left byte for byte as it was.
void clampSizeAttribute (juce::XmlElement& element, const char* name, int (*clamp) (int))
{
    if (! element.hasAttribute (name))
        return;

    // The editor reads the size the way the value tree turns text into an int.
    const int saved = readEditorSizeValue (juce::var (element.getStringAttribute (name)));
    const int kept = clamp (saved);
    // Writing only on change keeps in-range text as it was: "0900" reads as 900 and is left as
    // "0900".
    if (kept != saved)
        element.setAttribute (name, kept);
}
} // namespace

void sanitiseParameterDocument (juce::XmlElement& root)
{
    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        // The framework takes every child with an id as a parameter entry, whatever its tag, and reads the
        // value as a float: text such as "nan" would reach the parameter unchecked.
        if (child->hasAttribute ("id") && child->hasAttribute ("value"))
        {
            const auto value = (float) juce::var (child->getStringAttribute ("value"));
            if (! std::isfinite (value))
                root.removeChildElement (child, true);
        }
        else if (child->getTagName() == lastSizeType)
        {
            clampSizeAttribute (*child, "width", clampEditorWidth);
            clampSizeAttribute (*child, "height", clampEditorHeight);
        }

        child = next;
    }
}
} // namespace PluginStateDocument
