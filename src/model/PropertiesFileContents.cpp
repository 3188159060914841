#include "model/PropertiesFileContents.h"

#include "model/XmlWellFormedness.h"

#include <cstring>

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

// The text as the framework's parser takes a file's bytes: UTF-16 when it starts with that byte order mark,
// else UTF-8 (a byte order mark skipped). Empty when the document is not whole.
juce::String wellFormedText (const juce::MemoryBlock& data)
{
    if (isUtf16 (data))
    {
        // A unit 0 would end the converted text early, leaving what follows it unchecked.
        const auto* units = static_cast<const char*> (data.getData());
        for (size_t i = 2; i + 1 < data.getSize(); i += 2)
            if (units[i] == 0 && units[i + 1] == 0)
                return {};

        const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
        const auto* utf8 = text.toRawUTF8();
        return XmlWellFormedness::isWellFormedDocument (utf8, std::strlen (utf8)) ? text : juce::String();
    }

    const auto* start = static_cast<const char*> (data.getData());
    const auto* end = start + data.getSize();
    if (! XmlWellFormedness::isWellFormedDocument (start, data.getSize()))
        return {};
    if (data.getSize() >= 3 && std::memcmp (start, "\xef\xbb\xbf", 3) == 0)
        start += 3;
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end));
}
} // namespace

PropertiesFileContents PropertiesFileContents::read (const juce::File& file, bool ignoreCaseOfKeys)
{
    PropertiesFileContents contents;
    contents.values = juce::StringPairArray (ignoreCaseOfKeys);

    if (! file.exists())
        return contents;

    contents.state = State::unreadable;

    // Only a plain file is read: a folder, and a pipe or device someone put in its place, are not.
    if (! FileSaving::isPlainFile (file))
        return contents;

    juce::MemoryBlock data;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return contents;
        in.readIntoMemoryBlock (data);
        if (in.getStatus().failed())
            return contents;
    }

    const auto text = wellFormedText (data);
    if (text.isEmpty())
        return contents;

    const auto document = juce::parseXML (text);
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (fileTag))
        return contents;

    // As the framework reads it: a value's element in its one-line form, or the value attribute.
    for (const auto* element : document->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        contents.values.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                    : element->getStringAttribute (valueAttribute));
    }

    contents.state = State::readable;
    return contents;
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

FileSaveResult PropertiesFileContents::write (const juce::File& file, const juce::StringPairArray& values)
{
    const auto text = toText (values);
    return FileSaving::replaceContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
