#pragma once

#include "model/SharedSettingsFile.h"

#include <functional>
#include <memory>

// The standalone application's own settings object over the shared settings file. Its user settings are the
// framework's standalone wrapper's store: the device setup, the input mute, the plug-in state, the last state
// file and the window position. Each save merges these keys into the file as it is then, so the keys that
// AppSettings (or another running instance, or the plug-in) keeps in the same file survive.
//
// A file that exists but cannot be read (not XML, truncated, a folder in its place) starts the application
// with default settings, and that is said once, on the standard error and where the user sees it
// (showProblem). The file is then left as it is until a setting really changes: the values the application
// only re-states at start and at quit do not count. A file that cannot be written (a full disk, a read-only
// folder) stays as it was, and that is said once too, at the first save that fails.
class StandaloneSettings
{
public:
    // The keys of the framework's standalone wrapper, which this object owns in the shared file.
    static const juce::StringArray& wrapperKeys();

    StandaloneSettings() = default;
    ~StandaloneSettings();

    // Where the file is; it is opened (read) on the first getUserSettings.
    void setStorageParameters (const juce::PropertiesFile::Options& options);

    // The user settings, opened on first use; null before setStorageParameters.
    SharedSettingsFile* getUserSettings();

    // Whether the file existed at the first use and could not be read.
    bool startedWithoutReadableFile() const noexcept { return unreadableAtStart; }

    // Runs `setValues` on the user settings; what it sets counts as saved already (the values a fresh start
    // has anyway), so it is written only together with a later real change.
    void setValuesAsSaved (const std::function<void (juce::PropertySet&)>& setValues);

    // Merges the owned keys into the file when something changed. False when that write failed.
    bool saveIfNeeded();

    // Closes the user settings, saving them first when they changed.
    void closeFiles();

    // Says that a save of the settings file failed, unless a failed save was said already.
    void reportWriteFailure (const FileSaveResult& result);

    // How many problems with the file were said so far.
    int getNumProblemsReported() const noexcept { return problemsReported; }

    // Shows a problem with the settings file to the user (a title and a message); set by the application.
    // Without one, the problem goes only to the standard error.
    std::function<void (const juce::String& title, const juce::String& message)> showProblem;

private:
    void reportOnce (bool& reported, const juce::String& logLine, const juce::String& title, const juce::String& message);

    juce::PropertiesFile::Options options;
    bool hasOptions = false;
    std::unique_ptr<SharedSettingsFile> userSettings;
    bool unreadableAtStart = false;
    bool reportedUnreadable = false;
    bool reportedUnwritable = false;
    int problemsReported = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettings)
};
