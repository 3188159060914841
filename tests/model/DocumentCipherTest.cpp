#include "model/EmbeddedResources.h"
#include "model/ZarvoConstants.h"
#include "support/TestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Carries a character outside ASCII, so the UTF-8 reading is exercised.
const juce::String sampleDocument = juce::CharPointer_UTF8 (
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Amp name=\"Tr\xc3\xa4nu 6120\">\n"
    "  <UISettings knobFilename=\"_6171_knob_00\" mainBackgroundImageFileName=\"memory:6120.png\"/>\n"
    "  <IRFile irFileName=\"memory:Q7pxLm2Rt9\" gain=\"0.5\"/>\n"
    "</Amp>\n");

std::unique_ptr<juce::XmlElement> readText (const juce::String& text, const char* key = ZarvoInfo::cipherKey)
{
    return readEncipheredDocument (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), key);
}

// The raw enciphered bytes of a text form, changed by `edit`, written back as a text form.
template <typename Edit>
juce::String withCipherBytes (const juce::String& enciphered, Edit edit)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (block.fromBase64Encoding (enciphered));
    edit (block);
    return block.toBase64Encoding();
}
} // namespace

TEST (DocumentCipher, KeyIsSixteenAsciiCharacters)
{
    ASSERT_EQ (std::strlen (ZarvoInfo::cipherKey), 16u);
    for (const auto* c = ZarvoInfo::cipherKey; *c != 0; ++c)
        EXPECT_TRUE (*c > 32 && *c < 127);
}

TEST (DocumentCipher, RoundTrip)
{
    const auto enciphered = encipherDocument (sampleDocument, ZarvoInfo::cipherKey);

    // The framework's memory-block text form: byte count, ".", six-bit characters. The count is the UTF-8
    // size padded up to the next multiple of 8 (always at least one byte of padding).
    const auto utf8Size = (int) sampleDocument.getNumBytesAsUTF8();
    EXPECT_EQ (enciphered.upToFirstOccurrenceOf (".", false, false).getIntValue(), (utf8Size / 8 + 1) * 8);
    EXPECT_FALSE (enciphered.contains ("Amp"));

    const auto root = readText (enciphered);
    ASSERT_NE (root, nullptr);
    const auto expected = juce::parseXML (sampleDocument);
    EXPECT_TRUE (root->isEquivalentTo (expected.get(), false));
    EXPECT_EQ (root->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Tr\xc3\xa4nu 6120")));

    // The embedded bytes are the text; the default key is the program's.
    const auto viaDefaultKey = readEncipheredDocument (enciphered.toRawUTF8(), (int) enciphered.getNumBytesAsUTF8());
    ASSERT_NE (viaDefaultKey, nullptr);
    EXPECT_TRUE (viaDefaultKey->isEquivalentTo (expected.get(), false));
}

TEST (DocumentCipher, EncipheringIsTheFrameworksBlowfish)
{
    const juce::String text ("<a b=\"1\"/>");
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::BlowFish (ZarvoInfo::cipherKey, 16).encrypt (block);
    EXPECT_EQ (encipherDocument (text, ZarvoInfo::cipherKey), block.toBase64Encoding());
}

TEST (DocumentCipher, WrongKeyGivesNoDocument)
{
    const auto enciphered = encipherDocument (sampleDocument, "0123456789abcdef");
    EXPECT_NE (readText (enciphered, "0123456789abcdef"), nullptr);
    EXPECT_EQ (readText (enciphered, "0123456789abcdeg"), nullptr);
    EXPECT_EQ (readText (enciphered), nullptr);
}

TEST (DocumentCipher, GarbageGivesNoDocument)
{
    const juce::StringArray garbage = { "", ".", "0.", "hello", "12345", "16.abcdefghijklmnop", "-8.abcdefgh",
                                        "99999999999.ab", "2147483647.", sampleDocument };
    for (const auto& text : garbage)
        EXPECT_EQ (readText (text), nullptr) << text;

    EXPECT_EQ (readEncipheredDocument (nullptr, 0), nullptr);
    EXPECT_EQ (readEncipheredDocument (nullptr, 100), nullptr);
    EXPECT_EQ (readEncipheredDocument ("16.abc", 0), nullptr);

    juce::Random random (20240611);
    for (int round = 0; round < 50; ++round)
    {
        juce::MemoryBlock bytes ((size_t) (8 * (1 + random.nextInt (40))));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        EXPECT_EQ (readEncipheredDocument (bytes.getData(), (int) bytes.getSize()), nullptr);
        EXPECT_EQ (readText (bytes.toBase64Encoding()), nullptr);
    }
}

TEST (DocumentCipher, DamagedCipherTextGivesNoDocument)
{
    const auto enciphered = encipherDocument (sampleDocument, ZarvoInfo::cipherKey);

    // A size that is not a multiple of 8: nothing is deciphered and the cipher bytes are not a document.
    for (size_t cut : { 1u, 3u, 7u })
        EXPECT_EQ (readText (withCipherBytes (enciphered, [cut] (auto& b) { b.setSize (b.getSize() - cut); })), nullptr)
            << cut;

    // One changed byte in the first block spoils the XML declaration.
    EXPECT_EQ (readText (withCipherBytes (enciphered, [] (auto& b) { static_cast<char*> (b.getData())[0] ^= 0x20; })),
               nullptr);
}

// The block is deciphered only when its size is a multiple of 8; any other block is read as it stands.
TEST (DocumentCipher, BlockOfOtherSizeIsReadAsItStands)
{
    const juce::String plain ("<plain/>\n"); // 9 bytes
    juce::MemoryBlock block (plain.toRawUTF8(), plain.getNumBytesAsUTF8());
    const auto root = readText (block.toBase64Encoding());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "plain");
}

// An enciphered block whose last deciphered byte is not a padding length keeps all its bytes.
TEST (DocumentCipher, InvalidPaddingKeepsEveryByte)
{
    const juce::String eightBytes ("<a/>    "); // already a multiple of 8, enciphered without padding
    juce::MemoryBlock block (eightBytes.toRawUTF8(), 8);
    const juce::BlowFish cipher (ZarvoInfo::cipherKey, 16);
    juce::MemoryBlock padded (16);
    padded.copyFrom (block.getData(), 0, 8);
    ASSERT_EQ (cipher.encrypt (padded.getData(), 8, 16), 16);
    padded.setSize (8); // drop the padding block: the last byte deciphers to ' ' (32), not a padding length

    const auto root = readText (padded.toBase64Encoding());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "a");
}

TEST (DocumentCipher, ReadingWritesNoDiagnostics)
{
    zarvo::test::logger().clear();
    EXPECT_EQ (readText ("garbage"), nullptr);
    EXPECT_EQ (readText (encipherDocument (sampleDocument, "0123456789abcdef")), nullptr);
    EXPECT_EQ (zarvo::test::logger().lines().size(), 0) << zarvo::test::logger().lines().joinIntoString ("\n");
}
