#pragma once

#include "model/FileSaving.h"
#include "model/PropertiesFileContents.h"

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
// the framework would read in part, leaves the object empty and isReadable false. Its bytes are then kept in a
// copy beside it ("<name>.damaged", "<name>.damaged-2", ...: a copy holding the same bytes is used again, an
// earlier one never written over), and only then may a save write a new file over it. A file that was read at
// opening (or written since) and cannot be read at a save is not written over: that save fails, and so does one
// whose unreadable file could not be kept (nothing could be read of it, or the copy could not be made).
// Only a plain file is ever opened: not a pipe or a device put in its place.
class SharedSettingsFile : public juce::PropertiesFile
{
public:
    SharedSettingsFile (const Options& fileOptionsToUse, const juce::StringArray& ownedKeys);
    ~SharedSettingsFile() override;

    // The settings file (the framework's base class holds none, so that it never opens it itself).
    const juce::File& getFile() const noexcept { return file; }

    // False when a file was there at opening and could not be read.
    bool isReadable() const noexcept { return readable; }
    // Why it could not be read at opening, to follow "could not be read: ".
    const juce::String& getProblemAtOpening() const noexcept { return problemAtOpening; }
    // Where the bytes of the file that could not be read are kept; none when nothing could be kept.
    const juce::File& getKeptCopy() const noexcept { return keptCopy; }

    static constexpr int maxKeptCopies = 100;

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

    // Keeps the bytes of the unreadable file in a copy beside it (keptCopy), or says why it cannot.
    FileSaveResult keepCopyOf (const PropertiesFileContents& unreadable);

    const Options fileOptions;
    const juce::StringArray ownedKeys;
    const juce::File file;
    std::atomic<bool> changed { false };
    bool takingAsSaved = false;
    bool readable = true;
    // Whether a save may write over a file it finds unreadable (after keeping a copy of it): only while the file
    // has been unreadable since it was opened.
    bool mayReplaceUnreadable = false;
    juce::String problemAtOpening;
    juce::File keptCopy;
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
};
