/*
 * Describes the expected contents of the embedded resource table as a list of families, and offers
 * lookups over the table that BinaryData exposes. Each family pairs a membership test on the file
 * name with an expected count, content kind and, where it applies, picture sizes, wave shapes or a
 * fixed byte size. makeFamilies builds the list, and resourceFamilies caches it in a
 * function-local static. familyOf and firstIndexOfFamily both read that cached list, so the
 * pointers familyOf returns stay valid for the rest of the run.
 */
#include "support/ResourceFamilies.h"

#include "BinaryData.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace zarvo::test
{
int identifierHash (const char* text)
{
    // Each character is cast to signed char, then int32, then uint32, so a byte above 0x7F adds
    // its negative value modulo 2^32 rather than 128..255. The unsigned arithmetic wraps without
    // undefined behaviour, and the final cast gives the signed reading. For example, "ab" gives 97
    // * 31 + 98 = 3105, and an empty string gives 0.
    std::uint32_t hash = 0;
    for (; *text != 0; ++text)
        hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) *text;
    return (int) hash;
}

juce::String identifierForFileName (const juce::String& fileName)
{
    // For example, "3way_on_1.png" becomes "3way_on_1_png" and then "_3way_on_1_png";
    // "pedal-led-on.png" loses its hyphens and becomes "pedalledon_png". Characters outside ASCII
    // are dropped.
    juce::String identifier;
    for (auto c : fileName.replaceCharacter ('.', '_'))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            identifier += juce::String::charToString (c);

    // The isNotEmpty check keeps an empty result empty instead of indexing it.
    if (identifier.isNotEmpty() && identifier[0] >= '0' && identifier[0] <= '9')
        identifier = "_" + identifier;
    return identifier;
}

int indexOfFileName (const char* fileName)
{
    // This is a linear scan with exact byte comparison; if a name appeared twice, the lower index
    // would win.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::originalFilenames[i], fileName) == 0)
            return i;
    return -1;
}

namespace
{
// prefix + every number from..to written with `digits` digits + suffix.
std::set<juce::String> numbered (const juce::String& prefix, int from, int to, int digits, const juce::String& suffix)
{
    // The range is inclusive, and paddedLeft only pads, so a number longer than `digits` is kept
    // whole. For example, ("PEDALKNOB", 0, 59, 4, ".png") gives "PEDALKNOB0000.png" through
    // "PEDALKNOB0059.png", 60 names.
    std::set<juce::String> names;
    for (int n = from; n <= to; ++n)
        names.insert (prefix + juce::String (n).paddedLeft ('0', digits) + suffix);
    return names;
}

std::function<bool (const juce::String&)> oneOf (std::set<juce::String> names)
{
    // The set is captured by value, so the test outlives the caller's set. Matching is exact and
    // case-sensitive.
    return [names] (const juce::String& name) { return names.count (name) > 0; };
}

std::function<juce::Rectangle<int> (const juce::String&)> allSized (int width, int height)
{
    // The name is ignored: every member gets the same size, as a rectangle at the origin.
    return [width, height] (const juce::String&) { return juce::Rectangle<int> (width, height); };
}

std::vector<ResourceFamily> makeFamilies()
{
    // This map drives both the membership set and the pictureSize lookup. `at` throws for a name
    // outside the map, but pictureSize is only meant for members.
    const std::map<juce::String, juce::Rectangle<int>> singlePictures = {
        { "kaappidemo.png", { 1600, 900 } },
        { "PEDALBOARD_BIG_2022.png", { 1600, 460 } },
        { "zarvo_1600x100_topmenu.png", { 1600, 100 } },
        { "zarvo_tuner_nelio.png", { 922, 40 } },
        { "input_led.png", { 32, 32 } },
        { "pedal-led-on.png", { 60, 60 } },
        { "mix-fader.png", { 25, 50 } },
        { "3way_on_1.png", { 25, 40 } },
        { "3way_off_1.png", { 25, 40 } },
        { "zarvo_1600x50_botmenu.png", { 1600, 50 } },
        { "red_on.png", { 50, 50 } },
        { "red_off.png", { 50, 50 } },
        { "CHANNEL-LEFT.png", { 27, 14 } },
        { "CHANNEL-RIGHT.png", { 27, 14 } },
    };
    std::set<juce::String> singleNames;
    for (const auto& entry : singlePictures)
        singleNames.insert (entry.first);

    std::set<juce::String> ampKnobs;
    // Three prefixes times 60 numbers give the 180 names the family below counts.
    for (const auto* prefix : { "6171_knob_", "krvn_knob_", "drov_knob_" })
        for (const auto& name : numbered (prefix, 0, 59, 4, ".png"))
            ampKnobs.insert (name);

    std::set<juce::String> micPictures;
    // Four models times 15 numbers (0 to 14) give 60 names.
    for (const auto* model : { "57", "121", "160", "421" })
        for (const auto& name : numbered (juce::String ("qx_mic_") + model + "_", 0, 14, 4, ".png"))
            micPictures.insert (name);

    const std::set<juce::String> icons = { "tarnu_icon_16.png", "tarnu_icon_32.png", "tarnu_icon_128.png",
                                           "tarnu_icon_256.png", "tarnu_icon_512.png", "tarnu_icon_1024.png" };

    std::vector<ResourceFamily> families;

    // The braces fill ResourceFamily in declaration order: name, count, content, contains,
    // pictureSize, waveShapes and, where given, fileSize. Families with no PNG or WAV members
    // leave the last two empty.
    families.push_back ({ "amplifier-model descriptions", 4, Content::encipheredDocument,
                          oneOf ({ "Zarvo-Tarnu-6120-Vemlo.zvmx", "Zarvo-Tarnu-6262-Vemlo-20.zvmx",
                                   "Zarvo-Tarnu-Korvan-Vemlo-20.zvmx", "Zarvo-Tarnu-Drov-Vemlo-20.zvmx" }),
                          {}, {} });
    families.push_back ({ "cabinet setup", 1, Content::encipheredDocument, oneOf ({ "CabSimSetup.zvmx" }),
                          {}, {} });
    families.push_back ({ "amplifier-model list", 1, Content::plainXml, oneOf ({ "amps.xml" }), {}, {},
                          267 });
    families.push_back ({ "font", 1, Content::trueTypeFont, oneOf ({ "WorkSans-Regular.ttf" }), {}, {} });
    families.push_back ({ "impulse responses named by the documents", 100, Content::wave,
                          [] (const juce::String& name)
                          {
                              // Only ten-character names made of ASCII letters and digits match,
                              // so no name with a dot or extension does. Of the 100 members, 63
                              // are expected at 48 kHz and 37 at 192 kHz.
                              return name.length() == 10
                                     && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                          },
                          {},
                          { { 48000.0, { 9600 }, 63 }, { 192000.0, { 7680, 3840 }, 37 } } });
    families.push_back ({ "microphone angle and distance impulse responses", 2, Content::wave,
                          oneOf ({ "k_u_l.wav", "e_ta.wav" }), {}, { { 48000.0, { 48 }, 2 } }, 224 });
    families.push_back ({ "delay colouring impulse response", 1, Content::wave,
                          oneOf ({ "zarvo_delay_lofi_ir_10ms.wav" }), {}, { { 192000.0, { 1920 }, 1 } } });
    families.push_back ({ "amplifier knob filmstrips", 180, Content::png, oneOf (ampKnobs),
                          allSized (80, 80), {} });
    families.push_back ({ "pedal knob filmstrip", 60, Content::png,
                          oneOf (numbered ("PEDALKNOB", 0, 59, 4, ".png")), allSized (70, 70), {} });
    families.push_back ({ "microphone pictures", 60, Content::png, oneOf (micPictures),
                          allSized (900, 900), {} });
    families.push_back ({ "amplifier pictures", 4, Content::png,
                          oneOf ({ "6120.png", "6262.png", "korvan.png", "drov.png" }), allSized (1600, 900), {} });
    families.push_back ({ "single pictures", 14, Content::png, oneOf (singleNames),
                          [singlePictures] (const juce::String& name) { return singlePictures.at (name); }, {} });
    families.push_back ({ "seven-way switch pictures", 7, Content::png,
                          oneOf (numbered ("stavik_7way_75x75_", 0, 6, 1, ".png")), allSized (75, 75), {} });
    families.push_back ({ "application icons", 6, Content::png, oneOf (icons),
                          [] (const juce::String& name)
                          {
                              // For example, "tarnu_icon_128.png" leaves "128.png", and
                              // getIntValue reads the leading digits as 128, giving a 128 x 128
                              // size.
                              const auto side = name.fromFirstOccurrenceOf ("tarnu_icon_", false, false).getIntValue();
                              return juce::Rectangle<int> (side, side);
                          },
                          {} });
    return families;
}
} // namespace

const std::vector<ResourceFamily>& resourceFamilies()
{
    // The static is built once, on first call, with thread-safe initialisation, and every later
    // call returns the same vector.
    static const auto families = makeFamilies();
    return families;
}

const ResourceFamily* familyOf (const juce::String& fileName)
{
    // Families are tried in list order, and the first one whose test accepts the name is returned.
    for (const auto& family : resourceFamilies())
        if (family.contains (fileName))
            return &family;
    return nullptr;
}

int firstIndexOfFamily (const std::string& familyName)
{
    // "First" means the lowest table index whose file belongs to the family, not the family's
    // order in the list. Each entry runs familyOf, so the cost is entries times families.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (const auto* family = familyOf (BinaryData::originalFilenames[i]); family != nullptr && family->name == familyName)
            return i;
    return -1;
}
} // namespace zarvo::test
