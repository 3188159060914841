#include "model/PropertiesFileContents.h"

#include "model/XmlWellFormedness.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// The framework's names in its XML properties files.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

bool isUtf16 (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    return data.getSize() >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

// The bytes of `data` without what follows a document when a write was cut off by a crash or an interrupted save
// of an older build: NUL bytes (a file system extends a file so) and white space. UTF-16 loses whole NUL units only.
size_t lengthWithoutNulTail (const juce::MemoryBlock& data, bool utf16)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    auto length = data.getSize();
    if (utf16)
    {
        length -= length % 2;
        while (length > 2 && bytes[length - 1] == 0 && bytes[length - 2] == 0)
            length -= 2;
        return length;
    }

    while (length > 0 && (bytes[length - 1] == 0 || bytes[length - 1] == ' ' || bytes[length - 1] == '\t'
                          || bytes[length - 1] == '\r' || bytes[length - 1] == '\n'))
        --length;
    return length;
}

// The text as the framework's parser takes a file's bytes: UTF-16 when it starts with that byte order mark,
// else UTF-8 (a byte order mark skipped). Empty when the document is not whole.
juce::String wellFormedText (const juce::MemoryBlock& data)
{
    if (isUtf16 (data))
    {
        // A unit 0 would end the converted text early, leaving what follows it unchecked.
        const auto* units = static_cast<const char*> (data.getData());
        const auto size = lengthWithoutNulTail (data, true);
        for (size_t i = 2; i + 1 < size; i += 2)
            if (units[i] == 0 && units[i + 1] == 0)
                return {};

        const auto text = juce::String::createStringFromData (units, (int) size);
        const auto* utf8 = text.toRawUTF8();
        return XmlWellFormedness::isWellFormedDocument (utf8, std::strlen (utf8)) ? text : juce::String();
    }

    const auto size = lengthWithoutNulTail (data, false);
    const auto* start = static_cast<const char*> (data.getData());
    const auto* end = start + size;
    if (! XmlWellFormedness::isWellFormedDocument (start, size))
        return {};
    if (size >= 3 && std::memcmp (start, "\xef\xbb\xbf", 3) == 0)
        start += 3;
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end));
}

enum class Reading
{
    missing,
    read,
    notAFile,
    failed
};

// Reads a plain file whole. Nothing else is opened: a pipe or a device in its place could wait forever.
Reading readWhole (const juce::File& file, juce::MemoryBlock& data, int& error)
{
   #if JUCE_WINDOWS
    if (! file.exists())
        return Reading::missing;
    if (! file.existsAsFile())
        return Reading::notAFile;
    if (! file.loadFileAsData (data))
        return Reading::failed;
    return Reading::read;
   #else
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};
    if (::stat (path, &info) != 0)
    {
        error = errno;
        // A folder on the way that cannot be entered hides whether the file is there: that is no missing file.
        return error == ENOENT || error == ENOTDIR ? Reading::missing : Reading::failed;
    }
    if (! S_ISREG (info.st_mode))
        return Reading::notAFile;

    // Not waiting, should something else than the plain file just seen stand there by now.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = errno;
        return Reading::failed;
    }

    auto result = Reading::read;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        result = Reading::notAFile;

    char buffer[16384];
    while (result == Reading::read)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got == 0)
            break;
        if (got > 0)
            data.append (buffer, (size_t) got);
        else if (errno != EINTR)
        {
            error = errno;
            result = Reading::failed;
        }
    }
    ::close (fd);
    return result;
   #endif
}

// Creates a missing folder and the missing folders it lies in. 0 when it is there, else the system's error number
// (a folder the user may not write in, for one): the save then names that cause instead of the missing folder.
int createFolder (const juce::File& folder)
{
   #if JUCE_WINDOWS
    return folder.createDirectory().wasOk() ? 0 : EACCES;
   #else
    const auto path = folder.getFullPathName().toRawUTF8();
    struct stat info {};
    if (::lstat (path, &info) == 0) // there, or a link the save follows
        return 0;
    if (errno != ENOENT)
        return errno;

    const auto parent = folder.getParentDirectory();
    if (parent != folder)
        if (const int error = createFolder (parent); error != 0)
            return error;

    return ::mkdir (path, 0777) == 0 || errno == EEXIST ? 0 : errno;
   #endif
}

PropertiesFileContents::Problem problemOfReading (int error)
{
    return error == EACCES || error == EPERM ? PropertiesFileContents::Problem::notPermitted
                                             : PropertiesFileContents::Problem::readError;
}
} // namespace

PropertiesFileContents PropertiesFileContents::read (const juce::File& file, bool ignoreCaseOfKeys)
{
    PropertiesFileContents contents;
    contents.values = juce::StringPairArray (ignoreCaseOfKeys);

    juce::MemoryBlock data;
    switch (readWhole (file, data, contents.error))
    {
        case Reading::missing:   return contents;
        case Reading::notAFile:  contents.problem = Problem::notAFile; break;
        case Reading::failed:    contents.problem = problemOfReading (contents.error); break;
        case Reading::read:      break;
    }

    contents.state = State::unreadable;
    if (contents.problem != Problem::none)
        return contents;

    const auto text = wellFormedText (data);
    const auto document = text.isNotEmpty() ? juce::parseXML (text) : nullptr;
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (fileTag))
    {
        contents.problem = data.isEmpty() ? Problem::empty : Problem::notWhole;
        // Swapped in, not copied: the framework copies an empty block by passing null to memcpy.
        contents.bytesNotRead.swapWith (data);
        return contents;
    }

    // As the framework reads it: a value's element in its one-line form, or the value attribute.
    for (const auto* element : document->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        if (contents.values.containsKey (name) || (child != nullptr && child->getNextElement() != nullptr))
            contents.keysNotHeldWhole.addIfNotAlreadyThere (name, ignoreCaseOfKeys);

        contents.values.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                    : element->getStringAttribute (valueAttribute));
    }

    contents.state = State::readable;
    return contents;
}

PropertiesFileContents::Problem PropertiesFileContents::readPlainFile (const juce::File& file, juce::MemoryBlock& data, int& error)
{
    switch (readWhole (file, data, error))
    {
        case Reading::read:     return Problem::none;
        case Reading::notAFile: return Problem::notAFile;
        case Reading::failed:   return problemOfReading (error);
        case Reading::missing:  break;
    }
    error = ENOENT;
    return Problem::readError;
}

juce::String PropertiesFileContents::describeProblem (const juce::String& whatItShouldBe) const
{
    switch (problem)
    {
        case Problem::none:         return "it was read";
        case Problem::notPermitted: return "this user may not read it";
        case Problem::readError:    return "the system failed to read it: " + juce::String (std::strerror (error)).toLowerCase();
        case Problem::notAFile:     return "there is no plain file but something else in its place";
        case Problem::empty:
        case Problem::notWhole:     break;
    }
    return "it is damaged, or it is not " + whatItShouldBe;
}

juce::String PropertiesFileContents::toText (const juce::StringPairArray& values)
{
    juce::XmlElement document (fileTag);
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, keys[i]);

        // A value that reads as XML is stored as an element, as the framework stores it.
        if (auto child = juce::parseXML (texts[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, texts[i]);
    }

    return document.toString();
}

FileSaveResult PropertiesFileContents::makeFolderFor (const juce::File& file)
{
    if (const int error = createFolder (file.getParentDirectory()); error != 0)
        return FileSaveResult::failure (FileSaveResult::Problem::noFolder, file, error);

    FileSaveResult made;
    made.file = file;
    return made;
}

FileSaveResult PropertiesFileContents::write (const juce::File& file, const juce::StringPairArray& values)
{
    if (const auto folder = makeFolderFor (file); ! folder.succeeded())
        return folder;

    const auto text = toText (values);
    return FileSaving::replaceContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
