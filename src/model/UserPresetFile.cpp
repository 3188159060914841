#include "model/UserPresetFile.h"

#include "model/XmlReading.h"

juce::PropertiesFile::Options UserPresetFile::withoutTimedSaving (juce::PropertiesFile::Options options)
{
    // Written only by write(): no timer, and nothing left to save when the object goes.
    options.millisecondsBeforeSaving = -1;
    return options;
}

UserPresetFile::UserPresetFile (const juce::PropertiesFile::Options& options)
    : file (withoutTimedSaving (options))
{
    if (! file.isValidFile())
        return;

    if (! file.containsKey (presetsKey))
    {
        presets = std::make_unique<juce::XmlElement> (presetsKey);
        readable = true;
        return;
    }

    presets = juce::parseXML (file.getValue (presetsKey));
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

bool UserPresetFile::write()
{
    if (! readable)
        return false;

    file.setValue (presetsKey, presets.get());
    if (file.save())
        return true;

    file.setNeedsToBeSaved (false); // not tried again when the object goes
    return false;
}

bool UserPresetFile::sameEntry (const PresetSetting& a, const PresetSetting& b)
{
    if (a.name != b.name)
        return false;
    if (a.state == nullptr || b.state == nullptr)
        return a.state == b.state;
    return a.state->isEquivalentTo (b.state.get(), false);
}
