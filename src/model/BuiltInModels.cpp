/*
 * Reads the built-in documents from the embedded resources. The cabinet setup is looked up by its
 * resource identifier, and each amp description by file name through the URL lookup. The amp list
 * is read as plain text, with readBuiltInDescription reading each description it names.
 */
#include "model/BuiltInModels.h"

#include "model/AmpListReader.h"
#include "model/EmbeddedResources.h"

std::unique_ptr<juce::XmlElement> readBuiltInCabSetup()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("CabSimSetup_zvmx", size);
    auto setup = readEncipheredDocument (data, size);
    if (setup == nullptr)
        juce::Logger::writeToLog ("WARNING: the cabinet setup \"CabSimSetup.zvmx\" cannot be found, deciphered or parsed; "
                                  "there are no built-in cabinets");
    return setup;
}

std::unique_ptr<juce::XmlElement> readBuiltInDescription (const juce::String& fileName)
{
    // A copy is passed, because getResourceForUrl strips the prefix from the string it is given.
    auto url = fileName;
    int size = 0;
    const auto* data = getResourceForUrl (url, size);
    return data != nullptr ? readEncipheredDocument (data, size) : nullptr;
}

std::vector<std::shared_ptr<SoundSettings>> readBuiltInAmpModels()
{
    const auto ampList = juce::String::createStringFromData (BinaryData::amps_xml, BinaryData::amps_xmlSize);
    return readAmpList (ampList, readBuiltInDescription);
}
