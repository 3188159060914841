#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <stdexcept>

namespace zarvo::test
{
inline std::unique_ptr<juce::XmlElement> xml (const juce::String& text)
{
    auto element = juce::parseXML (text);
    if (element == nullptr)
        throw std::runtime_error (("fixture is not XML: " + text).toStdString());
    return element;
}

// A small amplifier-model description holding every required element; each part can be replaced (or emptied
// to leave the element out) by a test.
struct DescriptionFixture
{
    juce::String rootAttributes = "name=\"Fixture\"";
    juce::String maxMin = "<MaxMinSettings/>";
    juce::String ui = "<UISettings knobFilename=\"krvn_knob_\" mainBackgroundImageFileName=\"memory:korvan.png\"/>";
    juce::String presets;
    juce::String internalAttributes;
    juce::String tubes = "<TubeSettings><PowerAmpTube><TubeSetting/></PowerAmpTube></TubeSettings>";
    juce::String irs = "<IRSettings/>";
    juce::String eq = "<EQSettings/>";

    static DescriptionFixture named (const juce::String& name)
    {
        DescriptionFixture d;
        d.rootAttributes = "name=\"" + name + "\"";
        return d;
    }

    juce::String text() const
    {
        return "<AmpModel " + rootAttributes + ">" + maxMin + ui + presets + "<InternalAmpSettings " + internalAttributes
               + ">" + tubes + irs + eq + "</InternalAmpSettings></AmpModel>";
    }

    std::unique_ptr<juce::XmlElement> element() const { return xml (text()); }
};

// A parameter state as the processor saves it, small enough for a fixture.
inline juce::String stateText (const juce::String& marker)
{
    return "<ZarvoV2021.1><PARAM id=\"drive\" value=\"" + marker + "\"/><UserCabSettings/></ZarvoV2021.1>";
}
} // namespace zarvo::test
