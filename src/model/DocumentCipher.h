#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// The enciphered form of the built-in XML documents (model descriptions, cabinet setup): the UTF-8 text of
// the document, enciphered with Blowfish (with its padding of the last block), written as the framework's
// text form of a memory block. This part needs only juce_core and juce_cryptography, so the build tool that
// enciphers the documents uses the very same code as the program that reads them back.

// Enciphers a document's text with the given key (its UTF-8 bytes) and returns the embedded text form.
juce::String encipherDocument (const juce::String& documentText, const char* key);

// Reads an enciphered document back: its root element, or nothing when the bytes do not decipher with this
// key to a well-formed XML document. A null pointer or a size of 0 gives nothing.
std::unique_ptr<juce::XmlElement> readEncipheredDocument (const void* data, int size, const char* key);
