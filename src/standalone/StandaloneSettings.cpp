#include "standalone/StandaloneSettings.h"

const juce::StringArray& StandaloneSettings::wrapperKeys()
{
    static const juce::StringArray keys { "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX", "windowY" };
    return keys;
}

StandaloneSettings::~StandaloneSettings()
{
    closeFiles();
}

void StandaloneSettings::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    closeFiles();
    options = newOptions;
    hasOptions = true;
}

SharedSettingsFile* StandaloneSettings::getUserSettings()
{
    if (userSettings == nullptr && hasOptions)
    {
        userSettings = std::make_unique<SharedSettingsFile> (options, wrapperKeys());

        unreadableAtStart = ! userSettings->isValidFile();
        if (unreadableAtStart)
            reportOnce (reportedUnreadable, "could not be read: starting with default settings (the file stays as it is until a setting changes)");

        userSettings->onWriteFailed = [this] { reportOnce (reportedUnwritable, "could not be written: changed settings are not kept"); };
    }

    return userSettings.get();
}

void StandaloneSettings::setValuesAsSaved (const std::function<void (juce::PropertySet&)>& setValues)
{
    if (auto* settings = getUserSettings())
        settings->setValuesAsSaved ([&] { setValues (*settings); });
}

bool StandaloneSettings::saveIfNeeded()
{
    return userSettings == nullptr || userSettings->saveIfChanged();
}

void StandaloneSettings::closeFiles()
{
    saveIfNeeded();
    userSettings.reset();
}

void StandaloneSettings::reportOnce (bool& reported, const juce::String& problem)
{
    if (reported)
        return;
    reported = true;

    // Said through the framework's logger, which writes to the standard error when no other logger is set.
    juce::Logger::writeToLog ("WARNING: the settings file " + options.getDefaultFile().getFullPathName() + " " + problem);
}
