#include "model/SharedSettingsFile.h"

#include "model/PropertiesFileContents.h"

SharedSettingsFile::SharedSettingsFile (const Options& fileOptionsToUse, const juce::StringArray& keys)
    : juce::PropertiesFile (fileOptionsToUse), fileOptions (fileOptionsToUse), ownedKeys (keys)
{
    // The framework has read the file as far as it could; what counts is the strict reading, which sets every
    // value (or none) as they are on disk.
    const auto onDisk = PropertiesFileContents::read (getFile(), fileOptions.ignoreCaseOfKeyNames);
    readable = onDisk.isReadable();
    setValuesAsSaved ([this, &onDisk] {
        getAllProperties() = onDisk.values;
    });
}

SharedSettingsFile::~SharedSettingsFile()
{
    saveTimer.stopTimer();
    saveIfChanged();
}

// The framework's own handling would write every key held in memory, including stale copies of the other
// owners' keys; this owner saves through the merge instead, so the base class never marks itself dirty.
void SharedSettingsFile::propertyChanged()
{
    sendChangeMessage();
    if (takingAsSaved)
        return;
    changed.store (true);

    if (fileOptions.millisecondsBeforeSaving > 0)
        saveTimer.startTimer (fileOptions.millisecondsBeforeSaving);
    else if (fileOptions.millisecondsBeforeSaving == 0)
        saveIfChanged();
}

void SharedSettingsFile::SaveTimer::timerCallback()
{
    stopTimer();
    owner.saveIfChanged();
}

bool SharedSettingsFile::saveIfChanged()
{
    return ! changed.load() || saveOwnKeys();
}

bool SharedSettingsFile::saveOwnKeys()
{
    const juce::ScopedLock sl (getLock());
    saveTimer.stopTimer();

    if (fileOptions.doNotSave)
        return false;

    const auto failed = [this] (const FileSaveResult& result) {
        if (onWriteFailed != nullptr)
            onWriteFailed (result);
        return false;
    };

    // Another program's save to the file finishes before this one reads it.
    const SharedFileLock saving (getFile());
    if (! saving.isLocked())
        return failed (FileSaveResult::failure (FileSaveResult::Problem::busy, getFile()));

    // The file as it is now; one that cannot be read is written over with this owner's keys.
    auto onDisk = PropertiesFileContents::read (getFile(), fileOptions.ignoreCaseOfKeyNames).values;
    for (const auto& key : ownedKeys)
    {
        if (containsKey (key))
            onDisk.set (key, getValue (key));
        else
            onDisk.remove (juce::StringRef (key));
    }

    if (const auto written = PropertiesFileContents::write (getFile(), onDisk); ! written.succeeded())
        return failed (written);

    changed.store (false);
    return true;
}

void SharedSettingsFile::setValuesAsSaved (const std::function<void()>& setValues)
{
    const juce::ScopedLock sl (getLock());
    const juce::ScopedValueSetter<bool> asSaved (takingAsSaved, true);
    setValues();
}
