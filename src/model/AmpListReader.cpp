/*
 * Parses the amp list XML and asks the source for each Amp entry's description by its fileName
 * attribute. Each description that has every required element becomes a shared SoundSettings.
 */
#include "model/AmpListReader.h"

#include "model/XmlReading.h"

std::vector<std::shared_ptr<SoundSettings>> readAmpList (const juce::String& ampListText, const DescriptionSource& source)
{
    std::vector<std::shared_ptr<SoundSettings>> models;

    const auto list = juce::parseXML (ampListText);
    // Unparseable text gives an empty list after one warning.
    if (list == nullptr)
    {
        juce::Logger::writeToLog ("WARNING: the amplifier model list is no XML document");
        return models;
    }

    for (const auto* entry : XmlReading::childElements (*list))
    {
        // Children other than Amp entries are skipped without a warning.
        if (! XmlReading::hasTagExactly (*entry, "Amp"))
            continue;

        const auto fileName = entry->getStringAttribute ("fileName");
        // A null source counts as a missing description, so every entry is logged and skipped.
        const auto description = source != nullptr ? source (fileName) : nullptr;
        if (description == nullptr)
        {
            juce::Logger::writeToLog ("WARNING: amplifier model description \"" + fileName
                                      + "\" cannot be found, deciphered or parsed; the model is left out");
            continue;
        }

        const auto missing = SoundSettings::findMissingRequiredElement (*description);
        if (missing.isNotEmpty())
        {
            juce::Logger::writeToLog ("WARNING: amplifier model description \"" + fileName + "\" lacks " + missing
                                      + "; the model is left out");
            continue;
        }

        models.push_back (std::make_shared<SoundSettings> (*description));
    }

    return models;
}
