#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// Small helpers shared by the readers of the model descriptions, the cabinet setup, presets and saved states.
// Tag comparisons are explicit here: the framework's own tag lookup ignores letter case and asserts when the
// case differs, while these documents mix lookups that ignore case with ones that must match exactly.
namespace XmlReading
{
// The child elements of `parent` in document order, without text content.
std::vector<const juce::XmlElement*> childElements (const juce::XmlElement& parent);

// The first child element (text content skipped), or null.
const juce::XmlElement* firstChildElement (const juce::XmlElement& parent);

// The first child element whose tag equals `tag` ignoring letter case, or null (also for a null parent).
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement* parent, const char* tag);

bool hasTagExactly (const juce::XmlElement& element, const char* tag);

// C atoi semantics: leading white space, an optional sign, decimal digits; text without leading digits is 0.
// Values beyond the int range saturate instead of overflowing.
int parseIntLikeAtoi (const juce::String& text);

// Attribute readers: a missing attribute gives the default; a present one always wins (also when empty).
int intAttribute (const juce::XmlElement& element, const char* name, int defaultValue);
double doubleAttribute (const juce::XmlElement& element, const char* name, double defaultValue);
float floatAttribute (const juce::XmlElement& element, const char* name, float defaultValue);
} // namespace XmlReading
