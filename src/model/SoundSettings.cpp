/*
 * Builds one amplifier model's settings from its XML description: its name, UI file names, min/max
 * ranges, factory presets and internal amp (tubes, IRs, EQ). It then appends the user presets of
 * the model's own preset file, which is named after the model. User presets live in two lists of
 * shared records: `presets`, what is offered (factory ones first), and `userPresetsInFile`, what
 * the file held when last read. saveUserPresets writes the difference between them into the file
 * as it is now, under the file's lock. It then re-reads the file, and listUserPresets rebuilds the
 * list so that currentPresetIndex keeps pointing at the same record.
 */
#include "model/SoundSettings.h"

#include "model/FileSaving.h"
#include "model/SettingsFileOptions.h"
#include "model/XmlReading.h"

#include <algorithm>
#include <utility>

using namespace XmlReading;

namespace
{
// The elements a description cannot do without, in reading order, each as its path from the root; the path
// is walked with the same case-blind lookup the reader uses.
const char* const requiredElements[] = {
    "MaxMinSettings",
    "UISettings",
    "InternalAmpSettings",
    "InternalAmpSettings/TubeSettings",
    "InternalAmpSettings/TubeSettings/PowerAmpTube",
    "InternalAmpSettings/TubeSettings/PowerAmpTube/TubeSetting",
    "InternalAmpSettings/IRSettings",
    "InternalAmpSettings/EQSettings",
};

// Case-blind, giving the word's position in `words` ("ThreeWay" gives 2); an unknown or empty word
// is logged and falls back to IRSettings::always.
int irTypeFromWord (const juce::String& word)
{
    const char* words[] = { "always", "twoWay", "threeWay", "blend" };
    for (int type = 0; type < 4; ++type)
        if (word.equalsIgnoreCase (words[type]))
            return type;

    juce::Logger::writeToLog ("WARNING: Unknonw IRType");
    return IRSettings::always;
}
} // namespace

void readTubeSetting (TubeSetting& tube, const juce::XmlElement& element)
{
    // Every field is written: an attribute the element lacks takes a fresh TubeSetting's value,
    // not the value the tube held before.
    const TubeSetting defaults;
    tube.vPlus = doubleAttribute (element, "vPlus", defaults.vPlus);
    tube.rk = doubleAttribute (element, "rk", defaults.rk);
    tube.vk0 = doubleAttribute (element, "vk0", defaults.vk0);
    tube.rp = doubleAttribute (element, "rp", defaults.rp);
    tube.lowPassFbk = doubleAttribute (element, "lowPassFbk", defaults.lowPassFbk);
    tube.tubeType = intAttribute (element, "tubeType", defaults.tubeType);
}

SoundSettings::SoundSettings() = default;

// The order matters: the name must be set before readUserPresets, whose file name is derived from
// it. User presets are appended after the factory ones, so factory indices come first.
SoundSettings::SoundSettings (const juce::XmlElement& description)
{
    const auto descriptionName = description.getStringAttribute ("name");
    if (descriptionName.isNotEmpty())
        name = descriptionName;

    // Looked up first, but read only after the UI settings.
    const auto* maxMin = findChildIgnoringCase (&description, "MaxMinSettings");
    if (const auto* ui = findChildIgnoringCase (&description, "UISettings"))
    {
        uiSettings.knobFilename = ui->getStringAttribute ("knobFilename");
        uiSettings.mainBackgroundImageFileName = ui->getStringAttribute ("mainBackgroundImageFileName");
    }

    if (maxMin != nullptr)
    {
        // Matched by position: the i-th child fills maxMinSettings[i]. Surplus children are
        // ignored, and missing ones leave their entries as they were; a missing bound is -10 or
        // 10.
        const auto ranges = childElements (*maxMin);
        for (size_t i = 0; i < maxMinSettings.size() && i < ranges.size(); ++i)
            maxMinSettings[i] = { floatAttribute (*ranges[i], "min", -10.0f), floatAttribute (*ranges[i], "max", 10.0f) };
    }

    presets.clear();
    if (const auto* presetsElement = findChildIgnoringCase (&description, "Presets"))
        readFactoryPresets (*presetsElement);

    if (const auto* internal = findChildIgnoringCase (&description, "InternalAmpSettings"))
        readInternalAmpSettings (*internal);

    readUserPresets();
}

void SoundSettings::readFactoryPresets (const juce::XmlElement& presetsElement)
{
    for (const auto* element : childElements (presetsElement))
    {
        auto preset = std::make_shared<PresetSetting>();
        preset->isUserPreset = false;
        if (readPresetSetting (*preset, *element))
            presets.push_back (std::move (preset));
    }

    // The index counts only the presets that were read, since elements without a state are
    // skipped, and only factory presets, since user ones are added later. An index out of that
    // range leaves currentPresetIndex unchanged.
    const int defaultIndex = intAttribute (presetsElement, "defaultPresetIndex", 0);
    if (defaultIndex >= 0 && defaultIndex < (int) presets.size())
        currentPresetIndex = defaultIndex;
}

void SoundSettings::readInternalAmpSettings (const juce::XmlElement& element)
{
    auto& amp = internalAmpSettings;
    // A missing attribute takes the literal default here, not the struct's initial value.
    amp.inputType = intAttribute (element, "inputType", 0);
    amp.korrinDrive = floatAttribute (element, "korrinDrive", 0.5f);
    amp.korrinPresence = floatAttribute (element, "korrinPresence", 0.5f);
    amp.masterMultiplierOff = floatAttribute (element, "masterMultiplierOff", 0.0f);
    amp.masterMultiplier025 = floatAttribute (element, "masterMultiplier025", 1.0f);
    amp.masterMultiplier050 = floatAttribute (element, "masterMultiplier050", 1.0f);
    amp.masterMultiplier075 = floatAttribute (element, "masterMultiplier075", 1.0f);
    amp.masterMultiplier100 = floatAttribute (element, "masterMultiplier100", 1.0f);

    if (const auto* tubes = findChildIgnoringCase (&element, "TubeSettings"))
    {
        amp.amountOfPreampTubes = intAttribute (*tubes, "amountOfPreampTubes", 1);

        if (const auto* preAmp = findChildIgnoringCase (tubes, "PreAmpTubes"))
        {
            const auto stages = childElements (*preAmp);
            for (size_t i = 0; i < amp.preAmpTubes.size() && i < stages.size(); ++i)
                readTubeSetting (amp.preAmpTubes[i], *stages[i]);
        }

        // The power tube is read only when TubeSettings holds a PowerAmpTube that holds a
        // TubeSetting.
        if (const auto* power = findChildIgnoringCase (findChildIgnoringCase (tubes, "PowerAmpTube"), "TubeSetting"))
            readTubeSetting (amp.powerAmpTube, *power);
    }

    if (const auto* irs = findChildIgnoringCase (&element, "IRSettings"))
    {
        for (const auto* irElement : childElements (*irs))
        {
            // Unlike the section lookups, IR tags must match exactly in case; other children are
            // skipped, as are non-IRFile children below.
            if (! hasTagExactly (*irElement, "IRSetting"))
                continue;

            auto ir = std::make_shared<IRSettings>();
            ir->type = irTypeFromWord (irElement->getStringAttribute ("type"));

            for (const auto* fileElement : childElements (*irElement))
                if (hasTagExactly (*fileElement, "IRFile"))
                    ir->files.push_back (std::make_shared<IRFile> (IRFile { fileElement->getStringAttribute ("irFileName"),
                                                                            floatAttribute (*fileElement, "gain", 0.0f) }));

            ir->name = irElement->getStringAttribute ("name");
            amp.irSettings.push_back (std::move (ir));
        }
    }

    if (const auto* eq = findChildIgnoringCase (&element, "EQSettings"))
    {
        const auto bands = childElements (*eq);
        // Bands are matched by position, as the ranges are; a missing gain is 0.
        for (size_t i = 0; i < amp.eqSettings.size() && i < bands.size(); ++i)
            amp.eqSettings[i] = { bands[i]->getStringAttribute ("lowIrFileName"),
                                  bands[i]->getStringAttribute ("highIrFileName"),
                                  floatAttribute (*bands[i], "gain", 0.0f),
                                  floatAttribute (*bands[i], "realisticGain", 0.0f) };
    }
}

// Returns the first path in requiredElements order that cannot be walked. A description lacking
// TubeSettings gives "InternalAmpSettings/TubeSettings", not its deeper paths. Returns empty when
// everything is there.
juce::String SoundSettings::findMissingRequiredElement (const juce::XmlElement& description)
{
    for (const auto* path : requiredElements)
    {
        const juce::XmlElement* element = &description;
        for (const auto& tag : juce::StringArray::fromTokens (path, "/", {}))
            element = findChildIgnoringCase (element, tag.toRawUTF8());

        if (element == nullptr)
            return path;
    }
    return {};
}

//==============================================================================
// User presets

juce::PropertiesFile::Options SoundSettings::makeUserPresetFileOptions (const juce::String& modelName)
{
    // A model named "Crunch" uses the suffix ".CrunchPresetSettings", beside the shared settings
    // file.
    return makeZarvoFileOptions ("." + modelName + "PresetSettings");
}

void SoundSettings::readUserPresets()
{
    // Kept so that later reloads and saves address the file chosen from this name.
    userPresetFileOptions = makeUserPresetFileOptions (name);

    // Nothing is written here.
    const UserPresetFile file (userPresetFileOptions);
    // The same records go into both lists: saveUserPresets tells new and deleted presets apart by
    // comparing pointers, not contents.
    userPresetsInFile = file.readPresets();
    presets.insert (presets.end(), userPresetsInFile.begin(), userPresetsInFile.end());
}

bool SoundSettings::reloadUserPresets()
{
    // An unreadable file leaves the list as it is and only records the problem.
    const UserPresetFile file (userPresetFileOptions);
    if (! file.isReadable())
    {
        setUnreadable (file);
        return false;
    }

    userPresetFileProblem.clear();
    userPresetFileUnreadable = false;
    // Cleared with the problem, so a file that goes bad again is reported anew.
    toldUnreadableUserPresetFile = false;
    listUserPresets (file.readPresets());
    return true;
}

void SoundSettings::setUnreadable (const UserPresetFile& file)
{
    // This reads as a continuation of the file's path, as the log line in saveUserPresets prints
    // it.
    userPresetFileProblem = "cannot be read (" + file.describeProblem() + ") and is left untouched";
    userPresetFileUnreadable = true;
}

void SoundSettings::listUserPresets (std::vector<std::shared_ptr<PresetSetting>> stored)
{
    // The current preset is remembered by record, because its index shifts when the user part of
    // the list is rebuilt.
    const bool currentIsListed = currentPresetIndex >= 0 && currentPresetIndex < (int) presets.size();
    const auto current = currentIsListed ? presets[(size_t) currentPresetIndex] : nullptr;

    // A preset the list already has keeps its record: the current preset, and a preset a delete question named,
    // are still found by it.
    std::vector<std::shared_ptr<PresetSetting>> known;
    std::vector<std::shared_ptr<PresetSetting>> listed;
    for (const auto& preset : presets)
        (preset != nullptr && preset->isUserPreset ? known : listed).push_back (preset);

    for (auto& preset : stored)
    {
        for (auto& candidate : known)
        {
            // A stored entry equal to a known user preset takes over the known record. The known
            // slot is emptied so that two equal stored entries cannot share one record.
            if (candidate != nullptr && UserPresetFile::sameEntry (*candidate, *preset))
            {
                preset = std::exchange (candidate, nullptr);
                break;
            }
        }
    }

    // The new order is the non-user presets, then the file's presets in file order. User presets
    // that are no longer in the file are dropped.
    listed.insert (listed.end(), stored.begin(), stored.end());
    presets = std::move (listed);
    userPresetsInFile = std::move (stored);

    if (current != nullptr)
    {
        const auto found = std::find (presets.begin(), presets.end(), current);
        // A current preset that is no longer listed, such as a user preset removed from the file
        // by another program, leaves the index at -1.
        const int index = found != presets.end() ? (int) std::distance (presets.begin(), found) : -1;
        if (index != currentPresetIndex) // most often the same: left alone then
            currentPresetIndex = index;
    }
}

// The file is re-read under the lock, so presets another program stored meanwhile survive. Only
// the presets deleted or added since the last read are changed in it. After a failure both lists
// stay as they were, so the next save attempts the same difference again.
bool SoundSettings::saveUserPresets()
{
    const auto path = UserPresetFile::fileOf (userPresetFileOptions);
    const auto fail = [this, &path] (const juce::String& problem, bool unreadable = false) {
        userPresetFileProblem = problem;
        userPresetFileUnreadable = unreadable;
        juce::Logger::writeToLog ("WARNING: the user presets of " + name + " were not saved: " + path.getFullPathName() + " " + problem);
        return false;
    };

    // An empty File here means the model has no preset file.
    if (path == juce::File())
        return fail ("could not be written: the model has no preset file");

    // The folder first: the lock between programs may need it, and a folder that cannot be made is the cause.
    if (const auto folder = PropertiesFileContents::makeFolderFor (path); ! folder.succeeded())
        return fail ("could not be written: " + folder.describe());

    const SharedFileLock lock (path);
    if (! lock.isLocked())
        return fail ("could not be written: " + FileSaveResult::failure (FileSaveResult::Problem::busy, path).describe());

    // Read only after the lock is held, so no other save can change the file between this read and
    // the write.
    UserPresetFile file (userPresetFileOptions);
    if (! file.isReadable())
    {
        setUnreadable (file);
        // An unreadable file is never written over; the failure is marked as unreadable.
        return fail (userPresetFileProblem, true);
    }

    const auto listHas = [this] (const std::shared_ptr<PresetSetting>& preset) {
        return std::find (presets.begin(), presets.end(), preset) != presets.end();
    };
    const auto fileHad = [this] (const std::shared_ptr<PresetSetting>& preset) {
        return std::find (userPresetsInFile.begin(), userPresetsInFile.end(), preset) != userPresetsInFile.end();
    };

    // Removed from the file: a record it held that the list no longer has.
    for (const auto& preset : userPresetsInFile)
        if (! listHas (preset))
            file.remove (*preset);

    // Appended: a user preset the file did not hold at its last read, such as one made by
    // saveNewUserPreset.
    for (const auto& preset : presets)
        if (preset != nullptr && preset->isUserPreset && ! fileHad (preset))
            file.append (*preset);

    if (const auto written = file.write(); ! written.succeeded())
        return fail ("could not be written: " + written.describe());

    userPresetFileProblem.clear();
    userPresetFileUnreadable = false;
    // The list is rebuilt from what was written, which includes other programs' presets, with the
    // records it already had kept.
    listUserPresets (file.readPresets());
    return true;
}

bool SoundSettings::saveNewUserPreset (const juce::String& presetName, std::shared_ptr<juce::XmlElement> state)
{
    // The preset is listed and made current before saving. If the save fails it stays listed but
    // unsaved until a later save succeeds.
    auto preset = std::make_shared<PresetSetting>();
    preset->name = presetName;
    preset->state = std::move (state);
    preset->isUserPreset = true;
    presets.push_back (std::move (preset));
    currentPresetIndex = (int) presets.size() - 1;
    return saveUserPresets();
}

bool SoundSettings::deleteCurrentPreset()
{
    if (currentPresetIndex >= 0 && currentPresetIndex < (int) presets.size())
    {
        // A factory preset is dropped from the list only: the save changes the file just for user
        // presets. The current index then goes to the first entry.
        presets.erase (presets.begin() + currentPresetIndex);
        currentPresetIndex = 0;
    }
    return saveUserPresets();
}
