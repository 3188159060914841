#pragma once

#include "model/SharedSettingsFile.h"

#include <atomic>
#include <optional>
#include <memory>

// The process-wide application settings over the per-user settings file "Zarvo - Tarnu.settings", shared by
// the plug-in and the standalone application (whose own settings object keeps the wrapper's keys in the same
// file). Its one key of its own is the last custom impulse-response file the user chose.
// Created on first use; deleted by the last processor to go away.
class AppSettings
{
public:
    static constexpr const char* lastIRFileKey = "zarvoLastIRFile";
    static constexpr const char* settingsFileSuffix = ".settings";

    // The instance, created on demand. Null only when asked again while the instance is being constructed.
    static AppSettings* getInstance();
    // The instance if one exists; never creates one.
    static AppSettings* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    // Where the custom impulse-response chooser starts: the stored file when it still exists, else the
    // user's music folder.
    juce::File getLastIRFile();
    void setLastIRFile (const juce::File& file);

    // The user settings, opened (read) on first use. Saves merge: only the keys this object owns are written.
    // A save that fails leaves the file as it was and writes one "WARNING: " line.
    SharedSettingsFile* getUserSettings();

    // Saves a change not saved yet, now, when the user settings are open. Without the result of a failed save.
    std::optional<FileSaveResult> saveIfChanged();

    // The options of the shared settings file; the standalone application's settings object uses the same.
    static juce::PropertiesFile::Options getStorageOptions();

private:
    AppSettings();
    ~AppSettings();

    juce::CriticalSection fileLock;
    std::unique_ptr<SharedSettingsFile> userSettings;
    std::optional<FileSaveResult> lastFailure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSettings)
};
