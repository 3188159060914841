#pragma once

#include "model/CopyableAtomic.h"
#include "model/PresetSetting.h"
#include "model/UserPresetFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <memory>
#include <vector>

// One tube stage of the tube-amplifier model. The defaults are also the values of missing attributes.
struct TubeSetting
{
    double vPlus = 250.0;
    double rk = 2700.0;
    double vk0 = 2.5;
    double rp = 100000.0;
    double lowPassFbk = 0.0;
    int tubeType = 0;
};

// One impulse-response EQ band: its extreme cut (low) and boost (high) responses.
struct EQSetting
{
    juce::String lowIrFileName;
    juce::String highIrFileName;
    float gain = 6.0f;
    float realisticGain = 1.0f;
};

struct IRFile
{
    juce::String irFileName;
    float gain = 0.0f;
};

// A named impulse-response slot of an amplifier model, followed by the graph node of the same name.
struct IRSettings
{
    static constexpr int always = 0;
    static constexpr int twoWay = 1;
    static constexpr int threeWay = 2;
    static constexpr int blend = 3;

    juce::String name;
    int type = always;
    std::vector<std::shared_ptr<IRFile>> files;
};

// A decibel range onto which a 0..1 control maps linearly.
struct MaxMinSetting
{
    float min = -10.0f;
    float max = 10.0f;
};

struct UISettings
{
    juce::String knobFilename;
    juce::String mainBackgroundImageFileName;
};

struct InternalAmpSettings
{
    int inputType = 0;
    std::array<TubeSetting, 4> preAmpTubes {};
    TubeSetting powerAmpTube {};
    float korrinDrive = 0.5f;
    float korrinPresence = 0.5f;
    int amountOfPreampTubes = 1;
    std::array<EQSetting, 4> eqSettings {};
    float masterMultiplierOff = 0.0f;
    float masterMultiplier025 = 1.0f;
    float masterMultiplier050 = 1.0f;
    float masterMultiplier075 = 1.0f;
    float masterMultiplier100 = 1.0f;
    std::vector<std::shared_ptr<IRSettings>> irSettings;
};

// Fills a tube stage from one element; every field without an attribute gets its default, so reading
// overwrites the whole record.
void readTubeSetting (TubeSetting& tube, const juce::XmlElement& element);

// Everything one amplifier model defines. Read once when the processor is created; afterwards only the
// preset list and the current preset index change, on the message thread. The index is also read by a host's
// thread when it saves the plug-in's state; the preset list is read on the message thread only.
class SoundSettings
{
public:
    SoundSettings();

    // Reads a deciphered description, then the model's user preset file. A description that lacks one of
    // the required elements (see findMissingRequiredElement) is read as far as it goes, with defaults for
    // the rest; the amp-list reader leaves such a model out before it gets here.
    explicit SoundSettings (const juce::XmlElement& description);

    // The name of the first required element the description lacks, or empty when it has them all.
    static juce::String findMissingRequiredElement (const juce::XmlElement& description);

    // The options of a model's user preset file: beside the settings file, suffix "." + name + "PresetSettings".
    static juce::PropertiesFile::Options makeUserPresetFileOptions (const juce::String& modelName);

    // Brings the list's changes to its user presets since it last read or wrote the user preset file (presets
    // appended to it, presets removed from it) into the file as it is now, and writes it: the presets that other
    // instances (another plug-in instance, a standalone application) stored meanwhile stay, in their places.
    // The read, the change and the write hold the file's lock (SharedFileLock), so another program's save to it
    // waits for this one and then brings in its own change. The file is written whole or not at all. The list's
    // user presets are then the file's, in its order; the current preset stays current. A file that exists but
    // cannot be read is left as it is. Returns false, after one "WARNING: " line and with
    // userPresetFileProblem saying why, when the file could not be read or written; the list then keeps its
    // change and the file is as it was.
    bool saveUserPresets();

    // Appends a user preset with this name and state, makes it the current preset and saves the user presets.
    bool saveNewUserPreset (const juce::String& presetName, std::shared_ptr<juce::XmlElement> state);

    // Removes the current preset when the index is valid, selects the first preset and saves the user presets
    // (also when nothing was removed).
    bool deleteCurrentPreset();

    // Reads the user preset file again: the list's user presets become the file's, in its order, so the presets
    // other instances saved or deleted show. A preset still in the file keeps its record, and the current preset
    // stays current; a current user preset the file no longer holds leaves no preset current (index -1). A file
    // that cannot be read leaves the list as it is (false).
    bool reloadUserPresets();

    static constexpr const char* userPresetsKey = UserPresetFile::presetsKey;

    // Why the user preset file could not be read or written at the last try, to follow the file's name in a
    // message: "cannot be read (...) and is left untouched" or "could not be written: ..."; empty after a read or
    // save that worked.
    juce::String userPresetFileProblem;
    // Whether the last try found the file unreadable (userPresetFileProblem then says why).
    bool userPresetFileUnreadable = false;
    // Whether the user was told that the file cannot be read; cleared when it reads again, so they are told once
    // per time it goes bad, not each time the list is built.
    bool toldUnreadableUserPresetFile = false;
    // The problem of a damaged file (or one that is no preset file); a file the user may not read, or one the
    // system failed to read, names that cause instead.
    static constexpr const char* unreadableFileProblem
        = "cannot be read (it is damaged, or it is not a preset file) and is left untouched";

    juce::PropertiesFile::Options userPresetFileOptions;
    std::vector<std::shared_ptr<PresetSetting>> presets;
    // Written on the message thread, read there and by a host's thread that saves the state.
    CopyableAtomic<int> currentPresetIndex { 0 };
    InternalAmpSettings internalAmpSettings;
    std::array<MaxMinSetting, 3> maxMinSettings { MaxMinSetting { -24.0f, 24.0f }, MaxMinSetting {}, MaxMinSetting {} };
    UISettings uiSettings;
    juce::String name { "Unknown" };

private:
    void readFactoryPresets (const juce::XmlElement& presetsElement);
    void readInternalAmpSettings (const juce::XmlElement& element);
    void readUserPresets();
    void setUnreadable (const UserPresetFile& file);
    // Makes `stored` (as the file holds them now) the list's user presets, after the factory presets.
    void listUserPresets (std::vector<std::shared_ptr<PresetSetting>> stored);

    // The user presets as the file held them when this list last read or wrote it: what the list has
    // appended or removed since is its own change, everything else in the file belongs to others too.
    std::vector<std::shared_ptr<PresetSetting>> userPresetsInFile;
};
