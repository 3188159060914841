#pragma once

#include "model/FileSaving.h"

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include <functional>

// A properties file that shares its file with other owners (another settings object of this process, or
// another process of the system). Each owner names the keys it owns; a save re-reads the file, replaces
// only the owned keys (removing the ones this owner has removed) and writes the result, so the values the
// other owners have stored meanwhile survive. The re-read, the merge and the write hold the file's lock
// (SharedFileLock), and the file is written whole or not at all (FileSaving): a failed save leaves it as it
// was. Saves happen the options' delay after the last change, when saveIfChanged is called, and when the
// object is destroyed; an object without changes writes nothing.
//
// The file is read only when it is one whole XML document (see PropertiesFileContents): a damaged one, which
// the framework would read in part, leaves the object empty and isReadable false. Such a file is written over
// by the first save (the values read in part might be anything).
class SharedSettingsFile : public juce::PropertiesFile
{
public:
    SharedSettingsFile (const Options& fileOptionsToUse, const juce::StringArray& ownedKeys);
    ~SharedSettingsFile() override;

    // False when a file was there at opening and could not be read.
    bool isReadable() const noexcept { return readable; }

    // Merges the owned keys into the file as it is now. Returns false when the file could not be written.
    bool saveOwnKeys();

    // saveOwnKeys when something changed since the last successful save; true when nothing needed writing.
    bool saveIfChanged();

    bool hasUnsavedChanges() const noexcept { return changed.load(); }

    // Runs `setValues`; what it sets on this object counts as saved already, so it is written only together
    // with a later change (for values that merely re-state what a fresh start has anyway).
    void setValuesAsSaved (const std::function<void()>& setValues);

    // Called (on the saving thread) each time a save could not write the file, with what went wrong.
    std::function<void (const FileSaveResult&)> onWriteFailed;
    const juce::StringArray& getOwnedKeys() const noexcept { return ownedKeys; }

protected:
    void propertyChanged() override;

private:
    struct SaveTimer : juce::Timer
    {
        explicit SaveTimer (SharedSettingsFile& o) : owner (o) {}
        void timerCallback() override;
        SharedSettingsFile& owner;
    };

    const Options fileOptions;
    const juce::StringArray ownedKeys;
    std::atomic<bool> changed { false };
    bool takingAsSaved = false;
    bool readable = true;
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
};
