/*
 * Fills a preset's name and a deep copy of its first child element from one preset element; fails,
 * untouched, without a child.
 */
#include "model/PresetSetting.h"

#include "model/XmlReading.h"

bool readPresetSetting (PresetSetting& preset, const juce::XmlElement& element)
{
    const auto* stateElement = XmlReading::firstChildElement (element);

    if (stateElement == nullptr)
        return false;

    preset.name = element.getStringAttribute ("name");
    preset.state = std::make_shared<juce::XmlElement> (*stateElement);
    return true;
}
