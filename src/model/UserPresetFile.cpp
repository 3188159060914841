#include "model/UserPresetFile.h"

#include "model/XmlReading.h"
#include "model/XmlWellFormedness.h"

UserPresetFile::UserPresetFile (const juce::PropertiesFile::Options& options)
    : file (options.getDefaultFile()),
      contents (PropertiesFileContents::read (file, options.ignoreCaseOfKeyNames))
{
    if (! contents.isReadable())
        return;

    if (! contents.values.getAllKeys().contains (presetsKey, options.ignoreCaseOfKeyNames))
    {
        presets = std::make_unique<juce::XmlElement> (presetsKey);
        readable = true;
        return;
    }

    // The value is an element of the document when the framework wrote it, but a hand edit may have made it an
    // attribute's text: that is held to the same rule as the file.
    const auto value = contents.values[presetsKey];
    if (XmlWellFormedness::isWellFormedDocument (value.toRawUTF8(), value.getNumBytesAsUTF8()))
        presets = juce::parseXML (value);
    readable = presets != nullptr;
}

std::vector<std::shared_ptr<PresetSetting>> UserPresetFile::readPresets() const
{
    std::vector<std::shared_ptr<PresetSetting>> result;
    if (presets == nullptr)
        return result;

    for (const auto* element : XmlReading::childElements (*presets))
    {
        if (! element->getTagName().equalsIgnoreCase ("Preset"))
            continue;

        auto preset = std::make_shared<PresetSetting>();
        preset->isUserPreset = true;
        if (readPresetSetting (*preset, *element))
            result.push_back (std::move (preset));
    }
    return result;
}

void UserPresetFile::append (const PresetSetting& preset)
{
    if (presets == nullptr)
        return;

    auto* element = presets->createNewChildElement ("Preset");
    element->setAttribute ("name", preset.name);
    if (preset.state != nullptr)
        element->addChildElement (new juce::XmlElement (*preset.state));
}

bool UserPresetFile::remove (const PresetSetting& preset)
{
    if (presets == nullptr)
        return false;

    for (auto* element : presets->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("Preset"))
            continue;

        PresetSetting stored;
        if (readPresetSetting (stored, *element) && sameEntry (stored, preset))
        {
            presets->removeChildElement (element, true);
            return true;
        }
    }
    return false;
}

FileSaveResult UserPresetFile::write()
{
    if (! readable)
        return FileSaveResult::failure (FileSaveResult::Problem::failed, file);

    // As the framework stores an element as a value: its one-line text.
    contents.values.set (presetsKey, presets->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return PropertiesFileContents::write (file, contents.values);
}

bool UserPresetFile::sameEntry (const PresetSetting& a, const PresetSetting& b)
{
    if (a.name != b.name)
        return false;
    if (a.state == nullptr || b.state == nullptr)
        return a.state == b.state;
    return a.state->isEquivalentTo (b.state.get(), false);
}
