/*
 * Holds one process-wide settings object behind an atomic pointer. The object is created on first
 * request and removed by deleteInstance or by its own destructor. Its user settings file is opened
 * lazily under fileLock. A failed write is stored in lastFailure by the onWriteFailed callback;
 * saveIfChanged clears that value before saving and returns it afterwards. The stored
 * impulse-response path is checked on every read, so a stale or relative value falls back to the
 * music folder.
 */
#include "model/AppSettings.h"

#include "model/SettingsFileOptions.h"

namespace
{
std::atomic<AppSettings*> instance { nullptr };
// Created with the program, before anything can ask for the instance.
juce::CriticalSection instanceLock;
bool creatingInstance = false;
} // namespace

AppSettings* AppSettings::getInstance()
{
    // Fast path: once the instance exists, no lock is taken.
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (instanceLock);

    // Checked again under the lock, since another thread may have created the instance between the
    // first load and taking the lock.
    if (auto* existing = instance.load())
        return existing;

    // The critical section is recursive, so a call from inside the constructor on the same thread
    // reaches this point; it gets null instead of building a second instance.
    if (creatingInstance)
        return nullptr;

    creatingInstance = true;
    if (instance.load() == nullptr)
        instance.store (new AppSettings());
    creatingInstance = false;

    return instance.load();
}

AppSettings* AppSettings::getInstanceWithoutCreating() noexcept
{
    return instance.load();
}

void AppSettings::deleteInstance()
{
    const juce::ScopedLock sl (instanceLock);
    delete instance.exchange (nullptr);
}

juce::PropertiesFile::Options AppSettings::getStorageOptions()
{
    return makeZarvoFileOptions (settingsFileSuffix);
}

AppSettings::AppSettings() = default;

AppSettings::~AppSettings()
{
    auto* self = this;
    // Clears the global pointer only when it still names this object; after deleteInstance has
    // already swapped it to null, this changes nothing.
    instance.compare_exchange_strong (self, nullptr);

    const juce::ScopedLock sl (fileLock);
    userSettings.reset(); // writes the file when it holds unsaved changes
}

SharedSettingsFile* AppSettings::getUserSettings()
{
    const juce::ScopedLock sl (fileLock);

    if (userSettings == nullptr)
    {
        userSettings = std::make_unique<SharedSettingsFile> (getStorageOptions(), juce::StringArray { lastIRFileKey });

        // In the standalone application, its own settings object says this where the user sees it.
        if (! userSettings->isReadable() && ! juce::JUCEApplicationBase::isStandaloneApp())
        {
            const auto& copy = userSettings->getKeptCopy();
            juce::Logger::writeToLog ("WARNING: the settings file " + userSettings->getFile().getFullPathName() + " could not be read ("
                                      + userSettings->getProblemAtOpening() + "): the last impulse-response file is not known"
                                      + (copy != juce::File() ? "; its contents are kept in " + copy.getFullPathName() : juce::String()));
        }
        // Captures this, which is safe only because the callback's owner, userSettings, is held by
        // this object and reset in its destructor.
        userSettings->onWriteFailed = [this] (const FileSaveResult& result) {
            lastFailure = result;
            juce::Logger::writeToLog ("WARNING: the settings file " + getStorageOptions().getDefaultFile().getFullPathName()
                                      + " could not be written: " + result.describe() + ": the last impulse-response file is not kept");
        };
    }

    return userSettings.get();
}

std::optional<FileSaveResult> AppSettings::saveIfChanged()
{
    const juce::ScopedLock sl (fileLock);
    lastFailure.reset();
    if (userSettings != nullptr)
        userSettings->saveIfChanged();
    return lastFailure;
}

juce::File AppSettings::getLastIRFile()
{
    if (auto* settings = getUserSettings())
    {
        // The value comes from a file anyone can edit: only a full path is taken as a file.
        const auto path = settings->getValue (lastIRFileKey, {});
        // For example, a stored "IR/room.wav" is relative, so it is ignored and the music folder
        // is returned.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);
            if (file.exists())
                return file;
        }
    }

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

void AppSettings::setLastIRFile (const juce::File& file)
{
    if (auto* settings = getUserSettings())
        settings->setValue (lastIRFileKey, file.getFullPathName());
}
