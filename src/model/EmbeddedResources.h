#pragma once

// The embedded resource table. The generated BinaryData namespace holds every resource as a data constant
// and a size constant named by its identifier, the index-parallel arrays namedResourceList (identifiers) and
// originalFilenames (bare file names), and getNamedResource (lookup by identifier).
#include "BinaryData.h"
#include "model/DocumentCipher.h"

#include <juce_core/juce_core.h>
#include <memory>

// Finds a resource by its file name, optionally carrying "memory:" as the built-in documents write it. The
// first "memory:" is cut out of the caller's string; then the exact file name is looked up. Returns the
// bytes and stores the size, or returns null and leaves the size alone when no file has that name.
// Changing the string may allocate: the audio thread uses findResourceForUrl instead.
const char* getResourceForUrl (juce::String& url, int& size);

// The same lookup without changing the string and without allocating: safe on the audio thread.
const char* findResourceForUrl (const juce::String& url, int& size);

// Reads one of the built-in enciphered documents (model descriptions, cabinet setup) from its bytes: its
// root element, or nothing when it does not decipher to a well-formed XML document.
std::unique_ptr<juce::XmlElement> readEncipheredDocument (const void* data, int size);
