#include "model/UserPresetFile.h"

#include "model/XmlReading.h"
#include "model/XmlWellFormedness.h"

UserPresetFile::UserPresetFile (const juce::PropertiesFile::Options& options)
    : file (fileOf (options)),
      contents (PropertiesFileContents::read (file, options.ignoreCaseOfKeyNames))
{
    // An empty file holds nothing to lose: read as one without presets, and a save fills it.
    if (contents.problem == PropertiesFileContents::Problem::empty)
    {
        contents = PropertiesFileContents();
        contents.values = juce::StringPairArray (options.ignoreCaseOfKeyNames);
    }

    if (! contents.isReadable())
        return;

    // Two "Presets" values, or two lists in one value (a hand merge): the framework reads one of them, and a save
    // would write that one alone over both.
    if (contents.keysNotHeldWhole.contains (presetsKey, options.ignoreCaseOfKeyNames))
    {
        holdsTwoLists = true;
        return;
    }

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

juce::File UserPresetFile::fileOf (const juce::PropertiesFile::Options& options)
{
    // Options without an application name would name the home folder itself (or a hidden folder in it) as the
    // file: such a model has no preset file.
    return options.applicationName.isNotEmpty() ? options.getDefaultFile() : juce::File();
}

juce::String UserPresetFile::describeProblem() const
{
    if (holdsTwoLists)
        return "it holds two lists of presets, as a hand merge of two files leaves them: join them into one";
    // A "Presets" value that is no whole document is damage like any other.
    return contents.isReadable() ? "it is damaged, or it is not a preset file" : contents.describeProblem ("a preset file");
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
    if (! readable || file == juce::File())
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
