/*
 * Walks juce::XmlElement children by hand, skipping text nodes, so that each caller chooses exact
 * or case-blind tag matching, and reads typed attributes, applying a default only when the
 * attribute is missing. Integer attributes go through a local atoi-like parser instead of the
 * framework's own conversion.
 */
#include "model/XmlReading.h"

#include <limits>

namespace XmlReading
{
std::vector<const juce::XmlElement*> childElements (const juce::XmlElement& parent)
{
    std::vector<const juce::XmlElement*> children;
    for (const auto* child = parent.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
            children.push_back (child);
    return children;
}

const juce::XmlElement* firstChildElement (const juce::XmlElement& parent)
{
    for (const auto* child = parent.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
            return child;
    return nullptr;
}

const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement* parent, const char* tag)
{
    if (parent == nullptr)
        return nullptr;

    for (const auto* child : childElements (*parent))
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

bool hasTagExactly (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName() == tag;
}

int parseIntLikeAtoi (const juce::String& text)
{
    auto p = text.getCharPointer();

    // The white space of C's isspace: space, tab, newline, vertical tab, form feed, carriage return.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // The cap is one past the int maximum so that a negative number can reach the int minimum:
    // "-99999999999" stops at 2147483648 and negates to -2147483648, while the same digits without
    // a sign are clamped to 2147483647 below.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Clamping at every step keeps value at most limit, so value * 10 plus one digit always
        // fits in a long long.
        value = std::min (limit, value * 10 + (long long) (*p - '0'));
        ++p;
    }

    if (negative)
        return (int) -value;
    return (int) std::min (value, (long long) std::numeric_limits<int>::max());
}

int intAttribute (const juce::XmlElement& element, const char* name, int defaultValue)
{
    // A present attribute that is empty or starts with no digit yields 0 here, not the default.
    return element.hasAttribute (name) ? parseIntLikeAtoi (element.getStringAttribute (name)) : defaultValue;
}

double doubleAttribute (const juce::XmlElement& element, const char* name, double defaultValue)
{
    return element.getDoubleAttribute (name, defaultValue);
}

float floatAttribute (const juce::XmlElement& element, const char* name, float defaultValue)
{
    return (float) element.getDoubleAttribute (name, (double) defaultValue);
}
} // namespace XmlReading
