#pragma once

#include "model/PresetSetting.h"
#include "model/PropertiesFileContents.h"

#include <juce_data_structures/juce_data_structures.h>
#include <memory>
#include <vector>

// A model's user preset file as it is on disk at one moment: read when the object is made, changed preset by
// preset, and written back in one go. Every running instance of the system (each plug-in instance, each
// standalone application) keeps its own list of a model's presets, so a change is always made to the file as it
// is now, never by writing a list over it: what other instances stored meanwhile stays, and so does whatever
// the file holds beside the presets (other keys, other elements in its "Presets" value).
class UserPresetFile
{
public:
    static constexpr const char* presetsKey = "Presets";

    explicit UserPresetFile (const juce::PropertiesFile::Options& options);

    // The file the options name; none (an empty file) for options without an application name, which would name
    // the home folder or a hidden folder in it. Without a file there is nothing to read, and nothing is written.
    static juce::File fileOf (const juce::PropertiesFile::Options& options);

    // False when the file exists but cannot be read: a folder in its place, no properties file, a document that is
    // not whole (cut short, a tag without its '>', garbage after it), a "Presets" value that is no whole XML
    // document, two "Presets" values or two lists in one (a hand merge), or a file the user may not read. Such a
    // file is never written: it may hold presets this build cannot read, and the user's presets are worth more
    // than a save. An empty file (0 bytes) holds nothing to lose and is read as one without presets.
    bool isReadable() const noexcept { return readable; }

    // Why it is not readable, to follow "cannot be read: ", for example "this user may not read it (permission denied)".
    juce::String describeProblem() const;

    // The user presets the file holds, in its order. An element that is no `Preset` (letter case ignored) or
    // has no state is skipped. Each is a new record with isUserPreset set.
    std::vector<std::shared_ptr<PresetSetting>> readPresets() const;

    // Adds the preset as the file's last one.
    void append (const PresetSetting& preset);

    // Removes the file's first preset with this name and an equal state; false when the file has none.
    bool remove (const PresetSetting& preset);

    // Writes the file as it is now, whole or not at all (see FileSaving). Call only when it is readable: an
    // unreadable file is never written (failed, with the file untouched).
    FileSaveResult write();

    juce::File getFile() const { return file; }

    // Whether a preset record is the one a file element stores: the same name and an equal state.
    static bool sameEntry (const PresetSetting& a, const PresetSetting& b);

private:
    const juce::File file;
    PropertiesFileContents contents;
    std::unique_ptr<juce::XmlElement> presets;
    bool readable = false;
    bool holdsTwoLists = false;

    JUCE_DECLARE_NON_COPYABLE (UserPresetFile)
};
