#include "model/EmbeddedResources.h"

#include "model/ZarvoConstants.h"

#include <cstring>

namespace
{
constexpr const char memoryPrefix[] = "memory:";
constexpr size_t memoryPrefixLength = sizeof (memoryPrefix) - 1;

// Where the first "memory:" starts in the name's bytes, or null. Compared byte for byte, so letter case counts.
const char* findMemoryPrefix (const char* name)
{
    return std::strstr (name, memoryPrefix);
}

// True when the file name equals the name's bytes with the 7 bytes at `cut` left out (no cut when null).
bool fileNameMatches (const char* fileName, const char* name, size_t nameLength, const char* cut)
{
    if (cut == nullptr)
        return std::strcmp (fileName, name) == 0;

    const auto fileNameLength = std::strlen (fileName);
    if (fileNameLength + memoryPrefixLength != nameLength)
        return false;

    const auto head = (size_t) (cut - name);
    return std::memcmp (fileName, name, head) == 0
           && std::memcmp (fileName + head, cut + memoryPrefixLength, fileNameLength - head) == 0;
}

// Linear scan over the file names in table order, exact byte comparison; the first equal entry wins.
const char* lookUpFileName (const char* name, const char* cut, int& size)
{
    const auto nameLength = std::strlen (name);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileNameMatches (BinaryData::originalFilenames[i], name, nameLength, cut))
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    return nullptr;
}
} // namespace

const char* findResourceForUrl (const juce::String& url, int& size)
{
    const auto* name = url.toRawUTF8();
    return lookUpFileName (name, findMemoryPrefix (name), size);
}

const char* getResourceForUrl (juce::String& url, int& size)
{
    url = url.replaceFirstOccurrenceOf (memoryPrefix, {});
    return lookUpFileName (url.toRawUTF8(), nullptr, size);
}

std::unique_ptr<juce::XmlElement> readEncipheredDocument (const void* data, int size)
{
    return readEncipheredDocument (data, size, ZarvoInfo::cipherKey);
}
