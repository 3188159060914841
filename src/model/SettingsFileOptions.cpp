#include "model/SettingsFileOptions.h"

#include "model/ZarvoConstants.h"

juce::PropertiesFile::Options makeZarvoFileOptions (const juce::String& filenameSuffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = ZarvoInfo::productName;
    options.filenameSuffix = filenameSuffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

   #if JUCE_LINUX || JUCE_BSD
    // Left empty, the folder would be a hidden one directly in the home folder. Like on Windows, the files
    // belong in a folder named after the application inside the user's application-data folder: ~/.config as
    // the framework gives it (it does not read $XDG_CONFIG_HOME, only an XDG_CONFIG_HOME line in
    // ~/.config/user-dirs.dirs, which normally has none).
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (options.applicationName)
                             .getFullPathName();
   #endif

    return options;
}
