// The whole resource table against what it must hold: names, identifiers, hashes, and every picture, impulse
// response, font and document decoding with its family's size and format.

#include "model/EmbeddedResources.h"
#include "support/ResourceFamilies.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace zarvo::test;

namespace
{
struct Entry
{
    // Bare file name as the table records it; the URL lookup and every family's contains and
    // picture size are keyed by it.
    juce::String fileName;
    juce::String identifier;
    const char* data;
    int size;
    const ResourceFamily* family;
};

// Reads the generated parallel arrays index by index, so originalFilenames[i] and
// namedResourceList[i] must describe the same resource; getNamedResource fills e.size through its
// reference argument.
std::vector<Entry> tableEntries()
{
    std::vector<Entry> entries;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        Entry e { BinaryData::originalFilenames[i], BinaryData::namedResourceList[i], nullptr, 0, nullptr };
        e.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], e.size);
        e.family = familyOf (e.fileName);
        entries.push_back (e);
    }
    return entries;
}

// Rebuilds the whole table on every call and matches families by address, so the family passed
// must be the very object resourceFamilies() yields, not a copy.
std::vector<Entry> entriesOf (const ResourceFamily& family)
{
    std::vector<Entry> members;
    for (const auto& e : tableEntries())
        if (e.family == &family)
            members.push_back (e);
    return members;
}

} // namespace

// Only the declared counts are summed here; EveryFamilyIsComplete ties them to the real table size
// and to what each family actually holds.
TEST (ResourceInventory, FamiliesAddUpTo441)
{
    int total = 0;
    for (const auto& family : resourceFamilies())
        total += family.count;
    EXPECT_EQ (total, 441);
}

// Goes by each family's contains rather than familyOf, so a name claimed by two families or by
// none is caught even if familyOf picks one.
TEST (ResourceInventory, EveryEntryBelongsToExactlyOneFamily)
{
    for (const auto& e : tableEntries())
    {
        int families = 0;
        for (const auto& family : resourceFamilies())
            families += family.contains (e.fileName) ? 1 : 0;
        EXPECT_EQ (families, 1) << e.fileName;
    }
}

TEST (ResourceInventory, NamesIdentifiersAndHashesAreUnique)
{
    std::set<juce::String> lowerCaseNames;
    std::set<juce::String> identifiers;
    std::set<int> hashes;

    for (const auto& e : tableEntries())
    {
        SCOPED_TRACE (e.fileName);
        EXPECT_FALSE (e.fileName.containsAnyOf ("/\\")) << "keyed by bare file name";
        EXPECT_EQ (e.identifier, identifierForFileName (e.fileName));
        // Names are compared lower-cased, so two entries differing only in case count as a repeat.
        EXPECT_TRUE (lowerCaseNames.insert (e.fileName.toLowerCase()).second) << "file name repeats (case ignored)";
        EXPECT_TRUE (identifiers.insert (e.identifier).second);
        // Two distinct identifiers whose hashes collide also fail, not only identical identifiers.
        EXPECT_TRUE (hashes.insert (identifierHash (e.identifier.toRawUTF8())).second) << "identifier hash repeats";
    }
}

TEST (ResourceInventory, BothLookupsFindEveryEntry)
{
    for (const auto& e : tableEntries())
    {
        SCOPED_TRACE (e.fileName);
        ASSERT_NE (e.data, nullptr);
        EXPECT_GT (e.size, 0);

        // getResourceForUrl takes the URL by reference; the check after it expects the "memory:"
        // prefix stripped, leaving the bare file name.
        juce::String url ("memory:" + e.fileName);
        int size = 0;
        EXPECT_EQ (getResourceForUrl (url, size), e.data);
        EXPECT_EQ (size, e.size);
        EXPECT_EQ (url, e.fileName);
    }
}

TEST (ResourceInventory, EveryFamilyIsComplete)
{
    // The table size is fixed here; together with the per-family counts and FamiliesAddUpTo441, no
    // entry can lie outside the families.
    EXPECT_EQ (BinaryData::namedResourceListSize, 441);
    for (const auto& family : resourceFamilies())
        EXPECT_EQ ((int) entriesOf (family).size(), family.count) << family.name;
}

TEST (ResourceInventory, FixedByteCounts)
{
    for (const auto& family : resourceFamilies())
        if (family.fileSize >= 0)
            for (const auto& e : entriesOf (family))
                EXPECT_EQ (e.size, family.fileSize) << e.fileName;
}

TEST (ResourceInventory, PicturesDecodeWithTheirSizes)
{
    juce::PNGImageFormat png;
    for (const auto& family : resourceFamilies())
    {
        if (family.content != Content::png)
            continue;

        for (const auto& e : entriesOf (family))
        {
            SCOPED_TRACE (e.fileName);
            // canUnderstand reads from the probe and moves its position, so decoding uses a fresh
            // stream that starts at the first byte.
            juce::MemoryInputStream probe (e.data, (size_t) e.size, false);
            ASSERT_TRUE (png.canUnderstand (probe)) << "not a PNG";

            juce::MemoryInputStream stream (e.data, (size_t) e.size, false);
            const auto image = png.decodeImage (stream);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getBounds(), family.pictureSize (e.fileName));
        }
    }
}

TEST (ResourceInventory, ImpulseResponsesDecodeWithTheirFormats)
{
    juce::WavAudioFormat wav;
    for (const auto& family : resourceFamilies())
    {
        if (family.content != Content::wave)
            continue;

        // Counts matched files per index into family.waveShapes; map::operator[] starts each count
        // at zero.
        std::map<size_t, int> perShape;
        for (const auto& e : entriesOf (family))
        {
            SCOPED_TRACE (e.fileName);
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (e.data, (size_t) e.size, false), true));
            ASSERT_NE (reader, nullptr) << "not a WAV file";
            EXPECT_EQ (reader->numChannels, 1u);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_FALSE (reader->usesFloatingPointData);

            bool matched = false;
            // Stops at the first shape whose rate and frame count fit, so a file is counted once
            // even where shapes overlap.
            for (size_t s = 0; s < family.waveShapes.size() && ! matched; ++s)
            {
                const auto& shape = family.waveShapes[s];
                const auto& frames = shape.frameCounts;
                if (reader->sampleRate == shape.sampleRate
                    && std::find (frames.begin(), frames.end(), reader->lengthInSamples) != frames.end())
                {
                    ++perShape[s];
                    matched = true;
                }
            }
            EXPECT_TRUE (matched) << reader->sampleRate << " Hz, " << reader->lengthInSamples << " frames";

            juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
            // Reads only the reader's left channel into the single buffer channel, from frame 0
            // for the whole length.
            ASSERT_TRUE (reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, false));
            // getMagnitude is the largest absolute sample, so one non-zero sample anywhere passes.
            EXPECT_GT (samples.getMagnitude (0, 0, samples.getNumSamples()), 0.0f) << "silent response";
        }

        // A family with no files skips the per-shape totals.
        if (entriesOf (family).empty())
            continue;
        for (size_t s = 0; s < family.waveShapes.size(); ++s)
            if (family.waveShapes[s].count >= 0)
                EXPECT_EQ (perShape[s], family.waveShapes[s].count)
                    << family.name << " at " << family.waveShapes[s].sampleRate << " Hz";
    }
}

TEST (ResourceInventory, FontLoads)
{
    for (const auto& family : resourceFamilies())
    {
        if (family.content != Content::trueTypeFont)
            continue;

        for (const auto& e : entriesOf (family))
        {
            SCOPED_TRACE (e.fileName);
            // The byte comparison below reads four bytes, so shorter data stops here.
            ASSERT_GE (e.size, 4);
            EXPECT_EQ (std::memcmp (e.data, "\x00\x01\x00\x00", 4), 0) << "not a TrueType font";
            const auto typeface = juce::Typeface::createSystemTypefaceFor (e.data, (size_t) e.size);
            ASSERT_NE (typeface, nullptr);
            EXPECT_EQ (typeface->getName(), "Work Sans");
        }
    }
}

// Every built-in description and the cabinet setup decipher with the program's key and parse; every
// "memory:" name they hold is in the table.
TEST (ResourceInventory, EveryBuiltInDocumentDeciphersAndItsNamesResolve)
{
    int documents = 0;
    for (const auto& family : resourceFamilies())
    {
        if (family.content != Content::encipheredDocument)
            continue;

        for (const auto& e : entriesOf (family))
        {
            SCOPED_TRACE (e.fileName);
            const auto root = readEncipheredDocument (e.data, e.size);
            ASSERT_NE (root, nullptr) << "does not decipher to an XML document";
            // Only documents that decipher are counted, so a failure also shows as a wrong total
            // at the end.
            ++documents;

            // Walks the whole tree depth-first with an explicit stack; visiting order does not
            // matter since every attribute of every element is checked.
            std::vector<const juce::XmlElement*> pending { root.get() };
            while (! pending.empty())
            {
                const auto* element = pending.back();
                pending.pop_back();
                for (auto* child : element->getChildIterator())
                    pending.push_back (child);

                for (int a = 0; a < element->getNumAttributes(); ++a)
                {
                    const auto value = element->getAttributeValue (a);
                    // Matches "memory:" anywhere in the value, not only at its start.
                    if (! value.contains ("memory:"))
                        continue;

                    // Copied because the lookup rewrites its argument, and value is still needed
                    // for the message.
                    auto url = value;
                    int size = 0;
                    EXPECT_NE (getResourceForUrl (url, size), nullptr) << element->getTagName() << " " << element->getAttributeName (a)
                                              << "=\"" << value << "\" is not in the table";
                }
            }
        }
    }
    EXPECT_EQ (documents, 5);
}

TEST (ResourceInventory, AmpListNamesResolveToDescriptions)
{
    // The amp list itself is plain XML, parsed straight from the table without deciphering.
    const auto list = juce::parseXML (juce::String::createStringFromData (BinaryData::amps_xml, BinaryData::amps_xmlSize));
    ASSERT_NE (list, nullptr);
    int models = 0;
    for (auto* amp : list->getChildWithTagNameIterator ("Amp"))
    {
        // Each Amp's fileName attribute is passed as given to the same URL lookup.
        auto url = amp->getStringAttribute ("fileName");
        SCOPED_TRACE (url);
        int size = 0;
        const auto* data = getResourceForUrl (url, size);
        ASSERT_NE (data, nullptr);
        EXPECT_NE (readEncipheredDocument (data, size), nullptr);
        ++models;
    }
    EXPECT_EQ (models, 4);

    // The cabinet setup has no Amp entry, so it is deciphered directly from its generated symbol.
    EXPECT_NE (readEncipheredDocument (BinaryData::CabSimSetup_zvmx, BinaryData::CabSimSetup_zvmxSize), nullptr);
}
