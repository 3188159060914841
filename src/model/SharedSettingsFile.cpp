#include "model/SharedSettingsFile.h"

#include "model/PropertiesFileContents.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
enum class Claim
{
    claimed, // made, empty and private, for this program to fill
    taken,   // something is there already
    failed   // see errno
};

// Makes a new file at `path` unless anything is there: two programs never claim one name.
Claim claimNewFile (const juce::File& path)
{
   #if JUCE_WINDOWS
    if (path.exists())
        return Claim::taken;
    return path.create().wasOk() ? Claim::claimed : Claim::failed;
   #else
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? Claim::taken : Claim::failed;
    ::close (fd);
    return Claim::claimed;
   #endif
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}
} // namespace

SharedSettingsFile::SharedSettingsFile (const Options& fileOptionsToUse, const juce::StringArray& keys)
    // The framework's class is given no file, so it never opens one: it would read whatever stands there, a pipe
    // too (waiting for a writer that never comes), and read a damaged file in part.
    : juce::PropertiesFile (juce::File(), fileOptionsToUse),
      fileOptions (fileOptionsToUse),
      ownedKeys (keys),
      file (fileOptionsToUse.getDefaultFile())
{
    const auto onDisk = PropertiesFileContents::read (file, fileOptions.ignoreCaseOfKeyNames);
    readable = onDisk.isReadable();
    mayReplaceUnreadable = ! readable;
    if (! readable)
    {
        problemAtOpening = onDisk.describeProblem ("a settings file");
        keepCopyOf (onDisk);
    }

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

    // The folder first: the lock between programs may need it, and a folder that cannot be made is the cause.
    if (const auto folder = PropertiesFileContents::makeFolderFor (file); ! folder.succeeded())
        return failed (folder);

    // Another program's save to the file finishes before this one reads it.
    const SharedFileLock saving (file);
    if (! saving.isLocked())
        return failed (FileSaveResult::failure (FileSaveResult::Problem::busy, file));

    // The file as it is now. One that cannot be read holds the other owners' keys too, as far as anyone knows:
    // it is written over only when it was unreadable from the start and its bytes are kept in a copy beside it.
    const auto onDisk = PropertiesFileContents::read (file, fileOptions.ignoreCaseOfKeyNames);
    if (! onDisk.isReadable())
    {
        if (onDisk.problem == PropertiesFileContents::Problem::notAFile)
            return failed (FileSaveResult::failure (FileSaveResult::Problem::notAFile, file));
        if (! mayReplaceUnreadable)
            return failed (FileSaveResult::failure (FileSaveResult::Problem::unreadable, file, onDisk.error));
        if (const auto kept = keepCopyOf (onDisk); ! kept.succeeded())
            return failed (kept);
    }

    auto values = onDisk.values;
    for (const auto& key : ownedKeys)
    {
        if (containsKey (key))
            values.set (key, getValue (key));
        else
            values.remove (juce::StringRef (key));
    }

    if (const auto written = PropertiesFileContents::write (file, values); ! written.succeeded())
        return failed (written);

    // The file is this owner's reading of it now: should it go bad later, it is no longer one it found so.
    mayReplaceUnreadable = false;
    changed.store (false);
    return true;
}

FileSaveResult SharedSettingsFile::keepCopyOf (const PropertiesFileContents& unreadable)
{
    // Nothing was read (a file the user may not read): there are no bytes to keep, and it is not written over.
    if (unreadable.problem != PropertiesFileContents::Problem::notWhole && unreadable.problem != PropertiesFileContents::Problem::empty)
        return FileSaveResult::failure (FileSaveResult::Problem::unreadable, file, unreadable.error);

    // Names that say what the copy is, beside the file: the first that is free, or one that holds these very
    // bytes already (kept at an earlier start, or by the other owner of the file). A kept copy is never written
    // over.
    for (int number = 1; number <= maxKeptCopies; ++number)
    {
        const auto copy = file.getSiblingFile (file.getFileName() + ".damaged" + (number > 1 ? "-" + juce::String (number) : juce::String()));
        switch (claimNewFile (copy))
        {
            case Claim::taken:
            {
                juce::MemoryBlock held;
                int error = 0;
                if (PropertiesFileContents::readPlainFile (copy, held, error) == PropertiesFileContents::Problem::none
                    && sameBytes (held, unreadable.bytesNotRead))
                {
                    keptCopy = copy;
                    FileSaveResult kept;
                    kept.file = copy;
                    return kept;
                }
                continue;
            }
            case Claim::claimed:
            {
                // Whole or not at all, as every file this program writes.
                const auto& bytes = unreadable.bytesNotRead;
                const auto written = FileSaving::replaceContents (copy, bytes.getData(), bytes.getSize());
                if (written.succeeded())
                    keptCopy = copy;
                else
                    copy.deleteFile();
                return written;
            }
            case Claim::failed:
            {
                const int error = errno;
                const bool refused = error == EACCES || error == EPERM || error == EROFS;
                return FileSaveResult::failure (refused ? FileSaveResult::Problem::readOnly : FileSaveResult::Problem::failed, copy, error);
            }
        }
    }

    return FileSaveResult::failure (FileSaveResult::Problem::failed, file, EEXIST);
}

void SharedSettingsFile::setValuesAsSaved (const std::function<void()>& setValues)
{
    const juce::ScopedLock sl (getLock());
    const juce::ScopedValueSetter<bool> asSaved (takingAsSaved, true);
    setValues();
}
