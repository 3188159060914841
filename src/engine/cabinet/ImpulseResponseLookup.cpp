/*
 * Looks the name up in the URL resource table first, then in the binary resources under that name.
 */
#include "engine/cabinet/ImpulseResponseLookup.h"

#include "model/EmbeddedResources.h"

const char* findEmbeddedImpulseResponse (const juce::String& name, int& size)
{
    juce::String url (name);
    if (const char* data = getResourceForUrl (url, size))
        return data;
    return BinaryData::getNamedResource (name.toRawUTF8(), size);
}
