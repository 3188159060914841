#include "model/SharedSettingsFile.h"

SharedSettingsFile::SharedSettingsFile (const Options& fileOptionsToUse, const juce::StringArray& keys)
    : juce::PropertiesFile (fileOptionsToUse), fileOptions (fileOptionsToUse), ownedKeys (keys)
{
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

    // A second view of the same file, read now, with no saving of its own: only the explicit save below.
    auto onDiskOptions = fileOptions;
    onDiskOptions.millisecondsBeforeSaving = -1;
    juce::PropertiesFile onDisk (getFile(), onDiskOptions);

    for (const auto& key : ownedKeys)
    {
        if (containsKey (key))
            onDisk.setValue (key, getValue (key));
        else
            onDisk.removeValue (key);
    }

    if (! onDisk.save())
    {
        if (onWriteFailed != nullptr)
            onWriteFailed();
        return false;
    }

    changed.store (false);
    return true;
}

void SharedSettingsFile::setValuesAsSaved (const std::function<void()>& setValues)
{
    const juce::ScopedLock sl (getLock());
    const juce::ScopedValueSetter<bool> asSaved (takingAsSaved, true);
    setValues();
}
