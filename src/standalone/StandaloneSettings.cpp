/*
 * Opens the shared settings file on the first getUserSettings after setStorageParameters, says
 * once when it could not be read, and sends later write failures to reportWriteFailure. Changing
 * the options or destroying the object closes the file, saving pending changes first. reportOnce
 * gives each of the two kinds of problem at most one log line and, when showProblem is set, one
 * message to the user.
 */
#include "standalone/StandaloneSettings.h"

const juce::StringArray& StandaloneSettings::wrapperKeys()
{
    // "lastStateFile" is the key the options menu stores its last file under.
    static const juce::StringArray keys { "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX", "windowY" };
    return keys;
}

StandaloneSettings::~StandaloneSettings()
{
    closeFiles();
}

void StandaloneSettings::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    // Closing first saves pending changes to the old file and makes the next getUserSettings open
    // the new one.
    closeFiles();
    options = newOptions;
    hasOptions = true;
}

SharedSettingsFile* StandaloneSettings::getUserSettings()
{
    if (userSettings == nullptr && hasOptions)
    {
        // The file is opened at most once per set of options; without options this returns null.
        userSettings = std::make_unique<SharedSettingsFile> (options, wrapperKeys());

        // Recomputed at each opening, but reportedUnreadable is never cleared, so a second
        // unreadable file is not said again.
        unreadableAtStart = ! userSettings->isReadable();
        if (unreadableAtStart)
        {
            const auto path = options.getDefaultFile().getFullPathName();
            const auto cause = userSettings->getProblemAtOpening();
            const auto& copy = userSettings->getKeptCopy();
            // An empty copy means no contents were kept, and the message leaves the copy out.
            if (copy != juce::File())
                reportOnce (reportedUnreadable,
                            "could not be read (" + cause + "): starting with default settings; its contents are kept in "
                                + copy.getFullPathName() + " (the file stays as it is until a setting changes)",
                            "Settings not read",
                            "The settings file " + path + " could not be read (" + cause + "). "
                            "The application starts with default settings.\n\nIts contents are kept in "
                            + copy.getFullPathName() + ". The file itself stays as it is until a setting changes; "
                            "then a new one is written.");
            else
                reportOnce (reportedUnreadable,
                            "could not be read (" + cause + "): starting with default settings (the file stays as it is)",
                            "Settings not read",
                            "The settings file " + path + " could not be read (" + cause + "). "
                            "The application starts with default settings; the file stays as it is.");
        }

        // The callback captures this; the file it belongs to is owned here and is reset in
        // closeFiles, before the object goes.
        userSettings->onWriteFailed = [this] (const FileSaveResult& result) { reportWriteFailure (result); };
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
    // With no file open, nothing needs saving, which counts as success.
    return userSettings == nullptr || userSettings->saveIfChanged();
}

void StandaloneSettings::closeFiles()
{
    // The result is dropped: the file is closed whether the write succeeded or not.
    saveIfNeeded();
    userSettings.reset();
}

void StandaloneSettings::reportWriteFailure (const FileSaveResult& result)
{
    const auto reason = result.describe();
    reportOnce (reportedUnwritable,
                "could not be written: " + reason + ": changed settings are not kept",
                "Settings not saved",
                "The settings file " + options.getDefaultFile().getFullPathName() + " could not be written: " + reason
                    + ". It is as it was before; the settings changed since are not kept.");
}

void StandaloneSettings::reportOnce (bool& reported, const juce::String& logLine, const juce::String& title, const juce::String& message)
{
    // Only the two flags reportedUnreadable and reportedUnwritable are passed in and neither is
    // ever cleared, so problemsReported reaches at most 2.
    if (reported)
        return;
    reported = true;
    ++problemsReported;

    // Said through the framework's logger, which writes to the standard error when no other logger is set.
    juce::Logger::writeToLog ("WARNING: the settings file " + options.getDefaultFile().getFullPathName() + " " + logLine);
    // The log line is always written; the user sees the problem only when showProblem is set.
    if (showProblem != nullptr)
        showProblem (title, message);
}
