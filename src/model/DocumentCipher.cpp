#include "model/DocumentCipher.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace
{
juce::BlowFish makeCipher (const char* key)
{
    return juce::BlowFish (key, (int) std::strlen (key));
}

// The memory-block text form starts with the decimal byte count. A count that is negative or larger than
// the characters after the "." can carry would make the block allocate that much (or wrap to a huge size):
// such text is not an enciphered document, so it is left out.
bool declaredSizeIsPlausible (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');
    if (dot < 0)
        return true; // no count at all: the framework reads nothing

    const auto declared = (juce::int64) text.substring (0, dot).getLargeIntValue();
    const auto encodedCharacters = (juce::int64) (text.length() - dot - 1);
    return declared >= 0 && declared <= encodedCharacters * 6 / 8;
}
} // namespace

juce::String encipherDocument (const juce::String& documentText, const char* key)
{
    juce::MemoryBlock block (documentText.toRawUTF8(), documentText.getNumBytesAsUTF8());
    makeCipher (key).encrypt (block);
    return block.toBase64Encoding();
}

std::unique_ptr<juce::XmlElement> readEncipheredDocument (const void* data, int size, const char* key)
{
    const auto text = juce::String::createStringFromData (data, size);
    const auto cipher = makeCipher (key);

    juce::MemoryBlock block;
    if (declaredSizeIsPlausible (text))
        block.fromBase64Encoding (text);

    // Nothing is deciphered when the size is not a multiple of 8; the padding is dropped only when the last
    // byte is a plausible padding length. Either way the bytes are then read as they stand.
    const auto plainSize = cipher.decrypt (block.getData(), block.getSize());
    if (plainSize >= 0)
        block.setSize ((size_t) plainSize);

    // Every byte of the block, read as UTF-8. (String::fromUTF8 would assert on the invalid sequences that
    // a wrong key or damaged data produce; the result is the same.)
    juce::String plainText;
    if (! block.isEmpty())
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        plainText = juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + block.getSize()));
    }

    return juce::XmlDocument (plainText).getDocumentElement();
}
