/*
 * Tests the embedded resource table. It covers how file names become identifiers, how
 * getNamedResource finds data by comparing a string hash of the identifier, and how the URL
 * lookups strip a "memory:" prefix and then match an exact file name. ResourceNameProbe is a small
 * generated table built from files named as in identifierCases. It lets the generator's naming and
 * hash lookup be checked directly, including two hand-made hash collisions. getResourceForUrl
 * rewrites the string it is given; findResourceForUrl leaves its string alone and is checked for
 * making no allocations.
 */
#include "model/EmbeddedResources.h"
#include "support/AllocationCounter.h"
#include "support/ResourceFamilies.h"

#include "ResourceNameProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using zarvo::test::identifierHash;

namespace
{
// File name -> identifier, as the generator made them (the probe table is built from files of these names).
struct NamedFile
{
    // Bare file name, exactly as stored in the probe's originalFilenames.
    const char* fileName;
    // Expected identifier. The cases show the rule: dots become underscores, hyphens are dropped,
    // and a leading digit gets an underscore, so "a.b-c.d" gives "a_bc_d" and "0.png" gives
    // "_0_png".
    const char* identifier;
};

// Must list every probe entry; the size check in the first test enforces this.
const NamedFile identifierCases[] = {
    { "mix-fader.png", "mixfader_png" },
    { "3way_on_1.png", "_3way_on_1_png" },
    { "WorkSans-Regular.ttf", "WorkSansRegular_ttf" },
    { "Zarvo-Tarnu-6120-Vemlo.zvmx", "ZarvoTarnu6120Vemlo_zvmx" },
    { "kaappidemo.png", "kaappidemo_png" },
    { "CHANNEL-LEFT.png", "CHANNELLEFT_png" },
    { "PEDALBOARD_BIG_2022.png", "PEDALBOARD_BIG_2022_png" },
    { "k_u_l.wav", "k_u_l_wav" },
    { "abc", "abc" },
    { "Q7pxLm2Rt9", "Q7pxLm2Rt9" },
    { "zarvo_delay_lofi_ir_10ms.wav", "zarvo_delay_lofi_ir_10ms_wav" },
    { "6171_knob_0000.png", "_6171_knob_0000_png" },
    { "a.b-c.d", "a_bc_d" },
    { "x--y-.png", "xy_png" },
    { "amps.xml", "amps_xml" },
    { "0.png", "_0_png" },
};

// Linear exact strcmp search over the probe's file names. It returns -1 when the name is absent,
// which the caller asserts against.
int probeIndexOf (const char* fileName)
{
    for (int i = 0; i < ResourceNameProbe::namedResourceListSize; ++i)
        if (std::strcmp (ResourceNameProbe::originalFilenames[i], fileName) == 0)
            return i;
    return -1;
}

// A different text with the same identifier hash: the last two bytes (p, q) become (p + 1, q - 31).
std::string asciiCollisionOf (std::string identifier)
{
    // The hash is h * 31 + byte, so +1 on p adds 31 and -31 on q takes it back. For example, "abc"
    // becomes "acD" with the same hash, 96354.
    auto& p = identifier[identifier.size() - 2];
    auto& q = identifier[identifier.size() - 1];
    p = (char) (p + 1);
    q = (char) (q - 31);
    return identifier;
}

// The same, ending in a byte above 127: (p + 4, q + 132), where q + 132 counts as q - 124.
std::string highByteCollisionOf (std::string identifier)
{
    // +4 on p adds 124. Adding 132 to q wraps past 255, so 'c' (99) becomes byte 231, which counts
    // as -25, that is 99 - 124.
    auto& p = identifier[identifier.size() - 2];
    auto& q = identifier[identifier.size() - 1];
    p = (char) (p + 4);
    q = (char) (unsigned char) ((unsigned char) q + 132);
    return identifier;
}
} // namespace

TEST (ResourceIdentifiers, GeneratorMakesIdentifiersByTheRule)
{
    // Keeps the case list and the probe table the same size, so no generated entry goes untested.
    EXPECT_EQ (ResourceNameProbe::namedResourceListSize, (int) std::size (identifierCases));

    for (const auto& c : identifierCases)
    {
        SCOPED_TRACE (c.fileName);
        const auto index = probeIndexOf (c.fileName);
        ASSERT_GE (index, 0) << "file name not kept bare in the table";
        EXPECT_STREQ (ResourceNameProbe::namedResourceList[index], c.identifier);
        EXPECT_EQ (zarvo::test::identifierForFileName (c.fileName), juce::String (c.identifier));
    }
}

TEST (ResourceIdentifiers, HashOfAbc)
{
    // 97 * 31 * 31 + 98 * 31 + 99 = 93217 + 3038 + 99 = 96354.
    EXPECT_EQ (identifierHash ("abc"), 96354);
    EXPECT_EQ (identifierHash (""), 0);
    // Bytes are summed as signed chars, so 0xE9 (233) counts as 233 - 256 = -23.
    EXPECT_EQ (identifierHash ("\xE9"), -23);                  // a byte above 127 counts negative
    EXPECT_EQ (identifierHash ("a\xE9"), 97 * 31 - 23);
    EXPECT_EQ (identifierHash ("\x80"), -128);
}

// Only hashes are compared, so both colliding texts return the same pointer as "abc". A miss
// returns null and sets size to 0.
TEST (ResourceIdentifiers, GeneratedLookupUsesTheHash)
{
    int size = -1;
    const auto* abc = ResourceNameProbe::getNamedResource ("abc", size);
    ASSERT_NE (abc, nullptr);
    EXPECT_EQ (size, 3);
    EXPECT_EQ (std::string (abc, 3), "abc");

    // Only the hash is compared: texts that hash alike find the same bytes.
    for (const auto& other : { asciiCollisionOf ("abc"), highByteCollisionOf ("abc") })
    {
        SCOPED_TRACE (other);
        ASSERT_NE (other, "abc");
        ASSERT_EQ (identifierHash (other.c_str()), 96354);
        size = -1;
        EXPECT_EQ (ResourceNameProbe::getNamedResource (other.c_str(), size), abc);
        EXPECT_EQ (size, 3);
    }

    size = -1;
    EXPECT_EQ (ResourceNameProbe::getNamedResource ("abd", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (NamedResource, NullAndEmptyNamesFindNothing)
{
    int size = 99;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    size = 99;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (NamedResource, IdentifierFindsTheCompileTimeData)
{
    int size = 0;
    // The lookup takes identifiers; the file name form misses below.
    EXPECT_EQ (BinaryData::getNamedResource ("amps_xml", size), BinaryData::amps_xml);
    EXPECT_EQ (size, BinaryData::amps_xmlSize);

    size = 99;
    EXPECT_EQ (BinaryData::getNamedResource ("amps.xml", size), nullptr) << "a file name is not an identifier";
    EXPECT_EQ (size, 0);
}

TEST (NamedResource, CabinetPictureByIdentifierNotByFileName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("kaappidemo_png", size);
    EXPECT_EQ (data, BinaryData::kaappidemo_png);
    EXPECT_EQ (size, BinaryData::kaappidemo_pngSize);
    ASSERT_GT (size, 8);
    // The data begins with the PNG file signature, a check that these are the picture's bytes.
    EXPECT_EQ (std::memcmp (data, "\x89PNG", 4), 0);

    size = 99;
    EXPECT_EQ (BinaryData::getNamedResource ("kaappidemo.png", size), nullptr);
    EXPECT_EQ (size, 0);
}

// The resources that code reaches by their compile-time constants rather than by a lookup.
TEST (NamedResource, CompileTimeConstantsAreTheTableEntries)
{
    struct Constant
    {
        const char* fileName;
        const char* identifier;
        const char* data;
        int size;
    };
    // Each entry is checked twice: by identifier through getNamedResource and by file name through
    // getResourceForUrl, so the generated constants and both lookup routes agree.
    const Constant constants[] = {
        { "amps.xml", "amps_xml", BinaryData::amps_xml, BinaryData::amps_xmlSize },
        { "CabSimSetup.zvmx", "CabSimSetup_zvmx", BinaryData::CabSimSetup_zvmx, BinaryData::CabSimSetup_zvmxSize },
        { "zarvo_delay_lofi_ir_10ms.wav", "zarvo_delay_lofi_ir_10ms_wav", BinaryData::zarvo_delay_lofi_ir_10ms_wav,
          BinaryData::zarvo_delay_lofi_ir_10ms_wavSize },
        { "k_u_l.wav", "k_u_l_wav", BinaryData::k_u_l_wav, BinaryData::k_u_l_wavSize },
        { "e_ta.wav", "e_ta_wav", BinaryData::e_ta_wav, BinaryData::e_ta_wavSize },
        { "WorkSans-Regular.ttf", "WorkSansRegular_ttf", BinaryData::WorkSansRegular_ttf, BinaryData::WorkSansRegular_ttfSize },
        { "kaappidemo.png", "kaappidemo_png", BinaryData::kaappidemo_png, BinaryData::kaappidemo_pngSize },
        { "PEDALBOARD_BIG_2022.png", "PEDALBOARD_BIG_2022_png", BinaryData::PEDALBOARD_BIG_2022_png,
          BinaryData::PEDALBOARD_BIG_2022_pngSize },
        { "zarvo_1600x100_topmenu.png", "zarvo_1600x100_topmenu_png", BinaryData::zarvo_1600x100_topmenu_png,
          BinaryData::zarvo_1600x100_topmenu_pngSize },
        { "zarvo_tuner_nelio.png", "zarvo_tuner_nelio_png", BinaryData::zarvo_tuner_nelio_png,
          BinaryData::zarvo_tuner_nelio_pngSize },
        { "input_led.png", "input_led_png", BinaryData::input_led_png, BinaryData::input_led_pngSize },
        { "pedal-led-on.png", "pedalledon_png", BinaryData::pedalledon_png, BinaryData::pedalledon_pngSize },
        { "mix-fader.png", "mixfader_png", BinaryData::mixfader_png, BinaryData::mixfader_pngSize },
        { "3way_on_1.png", "_3way_on_1_png", BinaryData::_3way_on_1_png, BinaryData::_3way_on_1_pngSize },
        { "3way_off_1.png", "_3way_off_1_png", BinaryData::_3way_off_1_png, BinaryData::_3way_off_1_pngSize },
    };

    for (const auto& c : constants)
    {
        SCOPED_TRACE (c.fileName);
        int size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (c.identifier, size), c.data);
        EXPECT_EQ (size, c.size);

        juce::String url (c.fileName);
        size = 0;
        EXPECT_EQ (getResourceForUrl (url, size), c.data);
        EXPECT_EQ (size, c.size);
    }
}

TEST (NamedResource, CollidingTextFindsTheResource)
{
    // The same two collisions against the real table also reach amps.xml, since only the hash is
    // compared there too.
    for (const auto& other : { asciiCollisionOf ("amps_xml"), highByteCollisionOf ("amps_xml") })
    {
        SCOPED_TRACE (other);
        ASSERT_EQ (identifierHash (other.c_str()), identifierHash ("amps_xml"));
        int size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (other.c_str(), size), BinaryData::amps_xml);
        EXPECT_EQ (size, BinaryData::amps_xmlSize);
    }
}

TEST (AmpList, IsThePlainListOfTheFourModels)
{
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "\n"
                                 "<Amps>\n"
                                 "    <Amp fileName=\"Zarvo-Tarnu-6120-Vemlo.zvmx\"/>\n"
                                 "    <Amp fileName=\"Zarvo-Tarnu-6262-Vemlo-20.zvmx\"/>\n"
                                 "    <Amp fileName=\"Zarvo-Tarnu-Korvan-Vemlo-20.zvmx\"/>\n"
                                 "    <Amp fileName=\"Zarvo-Tarnu-Drov-Vemlo-20.zvmx\"/>\n"
                                 "</Amps>\n"
                                 "\n";
    // The exact byte count and content are pinned, so any edit to the embedded list fails here.
    ASSERT_EQ (BinaryData::amps_xmlSize, 267);
    EXPECT_EQ (std::string (BinaryData::amps_xml, (size_t) BinaryData::amps_xmlSize), expected);

    const auto root = juce::parseXML (juce::String::createStringFromData (BinaryData::amps_xml, BinaryData::amps_xmlSize));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Amps");
    juce::StringArray names;
    for (auto* amp : root->getChildWithTagNameIterator ("Amp"))
        names.add (amp->getStringAttribute ("fileName"));
    EXPECT_EQ (names.joinIntoString (","),
               "Zarvo-Tarnu-6120-Vemlo.zvmx,Zarvo-Tarnu-6262-Vemlo-20.zvmx,"
               "Zarvo-Tarnu-Korvan-Vemlo-20.zvmx,Zarvo-Tarnu-Drov-Vemlo-20.zvmx");
}

namespace
{
// url is the input; urlAfter is the string expected after getResourceForUrl rewrites it; found
// says whether the lookup reaches amps.xml.
struct UrlCase
{
    const char* url;
    const char* urlAfter;
    bool found;
};

// Only the first "memory:" is removed, wherever it stands and with case counting. The remainder
// must then equal a file name exactly.
const UrlCase urlCases[] = {
    { "memory:amps.xml", "amps.xml", true },
    { "amps.xml", "amps.xml", true },
    { "memory:memory:amps.xml", "memory:amps.xml", false },   // only the first prefix goes
    { "AMPS.XML", "AMPS.XML", false },                        // letter case counts
    { "memory:AMPS.XML", "AMPS.XML", false },
    { "MEMORY:amps.xml", "MEMORY:amps.xml", false },          // so does the prefix's
    { "folder/memory:amps.xml", "folder/amps.xml", false },   // cut out of the middle
    { "amps.xmlmemory:", "amps.xml", true },                  // wherever it stands
    { "amps.xml.wav", "amps.xml.wav", false },
    { " amps.xml", " amps.xml", false },
    { "", "", false },
    { "memory:", "", false },
    { "amps_xml", "amps_xml", false },                        // an identifier is not a file name
};
} // namespace

TEST (ResourceForUrl, EdgeCases)
{
    for (const auto& c : urlCases)
    {
        SCOPED_TRACE (c.url);

        juce::String url (c.url);
        int size = 0;
        const auto* data = getResourceForUrl (url, size);
        EXPECT_EQ (url, juce::String (c.urlAfter));
        EXPECT_EQ (data, c.found ? BinaryData::amps_xml : nullptr);
        EXPECT_EQ (size, c.found ? BinaryData::amps_xmlSize : 0);

        // The non-changing lookup gives the same answer and leaves the string alone.
        const juce::String constUrl (c.url);
        size = 0;
        // Called on a separate const string so the check can show it is left unchanged.
        EXPECT_EQ (findResourceForUrl (constUrl, size), data);
        EXPECT_EQ (size, c.found ? BinaryData::amps_xmlSize : 0);
        EXPECT_EQ (constUrl, juce::String (c.url));
    }
}

// A miss leaves size at its old value. getNamedResource instead sets it to 0.
TEST (ResourceForUrl, MissLeavesTheSizeAlone)
{
    juce::String url ("memory:nothing-by-this-name.png");
    int size = 12345;
    EXPECT_EQ (getResourceForUrl (url, size), nullptr);
    EXPECT_EQ (size, 12345);

    size = 12345;
    EXPECT_EQ (findResourceForUrl (juce::String ("memory:nothing"), size), nullptr);
    EXPECT_EQ (size, 12345);
}

// Takes the first resource of that family from the real table. A bare name without an extension is
// found, and adding ".wav" misses.
TEST (ResourceForUrl, ImpulseResponseNamesHaveNoExtension)
{
    const auto index = zarvo::test::firstIndexOfFamily ("impulse responses named by the documents");
    ASSERT_GE (index, 0);

    const juce::String fileName (BinaryData::originalFilenames[index]);
    int expectedSize = 0;
    const auto* expected = BinaryData::getNamedResource (BinaryData::namedResourceList[index], expectedSize);
    ASSERT_NE (expected, nullptr);

    juce::String url ("memory:" + fileName);
    int size = 0;
    EXPECT_EQ (getResourceForUrl (url, size), expected);
    EXPECT_EQ (size, expectedSize);
    // The prefix is gone from the caller's string after the lookup.
    EXPECT_EQ (url, fileName);

    url = "memory:" + fileName + ".wav";
    size = 0;
    EXPECT_EQ (getResourceForUrl (url, size), nullptr);
    EXPECT_EQ (size, 0);
}

// The impulse-response nodes switch files on the audio thread: the non-changing lookup must not allocate.
TEST (ResourceForUrl, FindingAllocatesNothing)
{
    using zarvo::test::AllocationCounter;
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // The strings and result arrays are built before arming, so the only work inside the counted
    // window is the lookups, misses included.
    const juce::String names[] = { "memory:amps.xml", "amps.xml", "memory:memory:amps.xml", "folder/memory:x", "" };
    const char* found[std::size (names)] = {};
    int sizes[std::size (names)] = {};

    AllocationCounter::arm();
    for (size_t i = 0; i < std::size (names); ++i)
        found[i] = findResourceForUrl (names[i], sizes[i]);
    AllocationCounter::disarm();

    // None of the five lookups may allocate, whether it hits or misses.
    EXPECT_EQ (AllocationCounter::allocations(), 0);
    EXPECT_EQ (found[0], BinaryData::amps_xml);
    EXPECT_EQ (found[1], BinaryData::amps_xml);
    // The doubled prefix leaves "memory:amps.xml", which is not a file name, so the lookup misses.
    EXPECT_EQ (found[2], nullptr);
}
