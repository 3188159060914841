/*
 * Checks how SoundSettings is built from an XML amp description: the values it holds before any
 * reading, every field read from a complete description, and what happens when elements or
 * attributes are missing, surplus, wrongly cased or malformed. Each test edits sections of a
 * DescriptionFixture, whose string fields stand for parts of the description, and builds
 * SoundSettings from the fixture's root element through the helper read. The free helpers
 * XmlReading::parseIntLikeAtoi, SoundSettings::findMissingRequiredElement and readTubeSetting are
 * also tested on their own. Warnings go to the shared test logger, which a test clears before a
 * read so that it can count only that read's lines.
 */
#include "model/SoundSettings.h"
#include "model/XmlReading.h"
#include "support/DescriptionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using zarvo::test::DescriptionFixture;
using zarvo::test::logger;
using zarvo::test::xml;

namespace
{
SoundSettings read (const DescriptionFixture& d)
{
    return SoundSettings (*d.element());
}

// These are the values a TubeSetting holds when no attribute was read for it. They apply to tube
// slots no child reached, and to slots read from an element with no attributes, because
// readTubeSetting resets the whole record first.
void expectDefaultTube (const TubeSetting& t)
{
    EXPECT_EQ (t.vPlus, 250.0);
    EXPECT_EQ (t.rk, 2700.0);
    EXPECT_EQ (t.vk0, 2.5);
    EXPECT_EQ (t.rp, 100000.0);
    EXPECT_EQ (t.lowPassFbk, 0.0);
    EXPECT_EQ (t.tubeType, 0);
}
} // namespace

TEST (XmlReadingTest, IntegersParseLikeAtoi)
{
    // The cases follow atoi: leading whitespace is skipped, one sign is taken, and digits are read
    // up to the first non-digit. With no digits the result is 0, so "0x10" stops at 'x' and "+-1"
    // stops at the second sign. Values beyond the int range clamp to INT_MAX or INT_MIN. INT_MIN
    // is written as -2147483647 - 1 because 2147483648 does not fit in an int.
    const struct { const char* text; int value; } cases[] = {
        { "0", 0 },        { "42", 42 },      { "-3", -3 },     { "+4", 4 },        { " 7", 7 },
        { "\t\n\v\f\r 9", 9 }, { "2x", 2 },    { "x2", 0 },      { "", 0 },          { "-", 0 },
        { "+-1", 0 },      { " - 1", 0 },     { "1.9", 1 },     { "0x10", 0 },      { "007", 7 },
        { "2147483647", 2147483647 },         { "99999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 },   { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (XmlReading::parseIntLikeAtoi (c.text), c.value) << "'" << c.text << "'";
}

TEST (SoundSettingsReaderTest, DefaultsBeforeReading)
{
    // A default-constructed SoundSettings has read no XML, so every value checked here is a
    // constructor default.
    const SoundSettings s;
    EXPECT_EQ (s.name, "Unknown");
    EXPECT_TRUE (s.presets.empty());
    EXPECT_EQ (s.currentPresetIndex, 0);
    // Only the first range defaults to plus or minus 24. The second and third default to plus or
    // minus 10.
    EXPECT_EQ (s.maxMinSettings[0].min, -24.0f);
    EXPECT_EQ (s.maxMinSettings[0].max, 24.0f);
    for (int i : { 1, 2 })
    {
        EXPECT_EQ (s.maxMinSettings[(size_t) i].min, -10.0f);
        EXPECT_EQ (s.maxMinSettings[(size_t) i].max, 10.0f);
    }
    const auto& a = s.internalAmpSettings;
    EXPECT_EQ (a.inputType, 0);
    EXPECT_EQ (a.korrinDrive, 0.5f);
    EXPECT_EQ (a.korrinPresence, 0.5f);
    EXPECT_EQ (a.amountOfPreampTubes, 1);
    EXPECT_EQ (a.masterMultiplierOff, 0.0f);
    EXPECT_EQ (a.masterMultiplier025, 1.0f);
    EXPECT_EQ (a.masterMultiplier100, 1.0f);
    // Each of the EQ bands starts with gain 6 and realisticGain 1.
    for (const auto& band : a.eqSettings)
    {
        EXPECT_EQ (band.gain, 6.0f);
        EXPECT_EQ (band.realisticGain, 1.0f);
    }
    expectDefaultTube (a.powerAmpTube);
}

TEST (SoundSettingsReaderTest, ReadsEveryFieldOfACompleteDescription)
{
    // named sets the root's name attribute. Sections this test does not assign keep the fixture's
    // own content, which is where the UI settings checked below come from.
    auto d = DescriptionFixture::named ("Reader Complete");
    d.maxMin = "<MaxMinSettings><In min=\"-30\" max=\"12.5\"/><Out min=\"-6\" max=\"6\"/><Gain min=\"-1\" max=\"2\"/></MaxMinSettings>";
    d.internalAttributes = "inputType=\"3\" korrinDrive=\"0.25\" korrinPresence=\"0.75\" masterMultiplierOff=\"0.1\" "
                           "masterMultiplier025=\"0.2\" masterMultiplier050=\"0.3\" masterMultiplier075=\"0.4\" masterMultiplier100=\"0.5\"";
    // The second preamp child is a Stage element, not a TubeSetting. Preamp tubes are read by
    // position, whatever the tag, and attributes left out keep the tube defaults.
    d.tubes = "<TubeSettings amountOfPreampTubes=\"3\"><PreAmpTubes>"
              "<TubeSetting vPlus=\"300\" rk=\"1500\" vk0=\"1.25\" rp=\"68000\" lowPassFbk=\"0.5\" tubeType=\"1\"/>"
              "<Stage vPlus=\"310\"/></PreAmpTubes>"
              "<PowerAmpTube><TubeSetting vPlus=\"450.5\" tubeType=\"2\"/></PowerAmpTube></TubeSettings>";
    d.irs = "<IRSettings><IRSetting type=\"blend\" name=\"postIR\"><IRFile irFileName=\"memory:aB3dE5gH7k\" gain=\"-3.5\"/>"
            "<IRFile irFileName=\"memory:Zx9Yw8Vu7T\" gain=\"1\"/></IRSetting></IRSettings>";
    d.eq = "<EQSettings><Band lowIrFileName=\"memory:lo1\" highIrFileName=\"memory:hi1\" gain=\"9\" realisticGain=\"2\"/></EQSettings>";

    const auto s = read (d);
    EXPECT_EQ (s.name, "Reader Complete");
    // These file names come from the fixture's default UI section, not from anything this test
    // sets.
    EXPECT_EQ (s.uiSettings.knobFilename, "krvn_knob_");
    EXPECT_EQ (s.uiSettings.mainBackgroundImageFileName, "memory:korvan.png");
    EXPECT_EQ (s.maxMinSettings[0].min, -30.0f);
    EXPECT_EQ (s.maxMinSettings[0].max, 12.5f);
    EXPECT_EQ (s.maxMinSettings[1].min, -6.0f);
    EXPECT_EQ (s.maxMinSettings[2].max, 2.0f);

    const auto& a = s.internalAmpSettings;
    EXPECT_EQ (a.inputType, 3);
    EXPECT_EQ (a.korrinDrive, 0.25f);
    EXPECT_EQ (a.korrinPresence, 0.75f);
    EXPECT_EQ (a.masterMultiplierOff, 0.1f);
    EXPECT_EQ (a.masterMultiplier025, 0.2f);
    EXPECT_EQ (a.masterMultiplier050, 0.3f);
    EXPECT_EQ (a.masterMultiplier075, 0.4f);
    EXPECT_EQ (a.masterMultiplier100, 0.5f);
    EXPECT_EQ (a.amountOfPreampTubes, 3);

    EXPECT_EQ (a.preAmpTubes[0].vPlus, 300.0);
    EXPECT_EQ (a.preAmpTubes[0].rk, 1500.0);
    EXPECT_EQ (a.preAmpTubes[0].vk0, 1.25);
    EXPECT_EQ (a.preAmpTubes[0].rp, 68000.0);
    EXPECT_EQ (a.preAmpTubes[0].lowPassFbk, 0.5);
    EXPECT_EQ (a.preAmpTubes[0].tubeType, 1);
    // Only vPlus is given on Stage, so rk stays at its default of 2700.
    EXPECT_EQ (a.preAmpTubes[1].vPlus, 310.0); // any tag counts
    EXPECT_EQ (a.preAmpTubes[1].rk, 2700.0);
    EXPECT_EQ (a.powerAmpTube.vPlus, 450.5);
    EXPECT_EQ (a.powerAmpTube.tubeType, 2);
    EXPECT_EQ (a.powerAmpTube.rp, 100000.0);

    ASSERT_EQ (a.irSettings.size(), 1u);
    EXPECT_EQ (a.irSettings[0]->name, "postIR");
    EXPECT_EQ (a.irSettings[0]->type, IRSettings::blend);
    ASSERT_EQ (a.irSettings[0]->files.size(), 2u);
    EXPECT_EQ (a.irSettings[0]->files[0]->irFileName, "memory:aB3dE5gH7k");
    EXPECT_EQ (a.irSettings[0]->files[0]->gain, -3.5f);
    EXPECT_EQ (a.irSettings[0]->files[1]->irFileName, "memory:Zx9Yw8Vu7T");

    EXPECT_EQ (a.eqSettings[0].lowIrFileName, "memory:lo1");
    EXPECT_EQ (a.eqSettings[0].highIrFileName, "memory:hi1");
    EXPECT_EQ (a.eqSettings[0].gain, 9.0f);
    EXPECT_EQ (a.eqSettings[0].realisticGain, 2.0f);
}

TEST (SoundSettingsReaderTest, NameFallsBackToUnknown)
{
    // An empty value, an absent attribute and a Name attribute in the wrong case all yield
    // "Unknown". The attribute name is matched by exact case, and an empty name counts as missing.
    for (const char* attributes : { "name=\"\"", "", "Name=\"Case\"" })
    {
        DescriptionFixture d;
        d.rootAttributes = attributes;
        EXPECT_EQ (read (d).name, "Unknown") << attributes;
    }
}

TEST (SoundSettingsReaderTest, MaxMinPairsFromTheFirstThreeChildren)
{
    auto d = DescriptionFixture::named ("Reader MaxMin");
    // A single child fills slot 0 only. Its missing min falls to -10, not to that slot's own
    // default of -24, so a present child's absent attribute takes the plus or minus 10 value.
    d.maxMin = "<MaxMinSettings><A max=\"30\"/></MaxMinSettings>";
    auto s = read (d);
    EXPECT_EQ (s.maxMinSettings[0].min, -10.0f);
    EXPECT_EQ (s.maxMinSettings[0].max, 30.0f);
    for (int i : { 1, 2 })
    {
        EXPECT_EQ (s.maxMinSettings[(size_t) i].min, -10.0f);
        EXPECT_EQ (s.maxMinSettings[(size_t) i].max, 10.0f);
    }

    // The parent tag is matched ignoring case, and the children are taken by position under any
    // tag. The fourth child D is ignored, so its max of 4 never reaches slot 2, whose max stays
    // 10.
    d.maxMin = "<maxminsettings><A min=\"-1\"/><B min=\"-2\"/><C min=\"-3\"/><D min=\"-4\" max=\"4\"/></maxminsettings>";
    s = read (d);
    EXPECT_EQ (s.maxMinSettings[0].min, -1.0f);
    EXPECT_EQ (s.maxMinSettings[1].min, -2.0f);
    EXPECT_EQ (s.maxMinSettings[2].min, -3.0f);
    EXPECT_EQ (s.maxMinSettings[2].max, 10.0f);

    // Text content between the ranges is no child element.
    d.maxMin = "<MaxMinSettings>text<A min=\"-5\"/></MaxMinSettings>";
    // The text node is skipped, so A still lands in slot 0 and slot 1 keeps -10.
    s = read (d);
    EXPECT_EQ (s.maxMinSettings[0].min, -5.0f);
    EXPECT_EQ (s.maxMinSettings[1].min, -10.0f);

    // An empty MaxMinSettings has no children, so every slot keeps its constructor default and
    // slot 0 is still plus or minus 24.
    d.maxMin = "<MaxMinSettings/>";
    s = read (d);
    EXPECT_EQ (s.maxMinSettings[0].min, -24.0f);
    EXPECT_EQ (s.maxMinSettings[0].max, 24.0f);
}

TEST (SoundSettingsReaderTest, PreAmpTubesTakeAtMostFour)
{
    auto d = DescriptionFixture::named ("Reader Tubes");
    juce::String six;
    // Six children are written with vPlus 100 to 105. Only the first four fill the preamp slots,
    // so 104 and 105 are never read.
    for (int i = 0; i < 6; ++i)
        six << "<T vPlus=\"" << (100 + i) << "\"/>";
    d.tubes = "<TubeSettings><PreAmpTubes>" + six + "</PreAmpTubes><PowerAmpTube><TubeSetting/></PowerAmpTube></TubeSettings>";
    auto s = read (d);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s.internalAmpSettings.preAmpTubes[(size_t) i].vPlus, 100.0 + i);

    // With two children, slots 2 and 3 stay at the defaults. amountOfPreampTubes stays 1 because
    // TubeSettings carries no such attribute here.
    d.tubes = "<TubeSettings><PreAmpTubes><T rk=\"1\"/><T rk=\"2\"/></PreAmpTubes><PowerAmpTube><TubeSetting/></PowerAmpTube></TubeSettings>";
    s = read (d);
    EXPECT_EQ (s.internalAmpSettings.preAmpTubes[0].rk, 1.0);
    EXPECT_EQ (s.internalAmpSettings.preAmpTubes[1].rk, 2.0);
    expectDefaultTube (s.internalAmpSettings.preAmpTubes[2]);
    expectDefaultTube (s.internalAmpSettings.preAmpTubes[3]);
    EXPECT_EQ (s.internalAmpSettings.amountOfPreampTubes, 1);
}

TEST (SoundSettingsReaderTest, IrTypeWordsAndTheWarning)
{
    // Type words match ignoring case but otherwise exactly. An empty value, an absent attribute,
    // an unknown word, a leading space or an attribute named in the wrong case each fall back to
    // always and log one warning.
    const struct { const char* attribute; int type; bool warns; } cases[] = {
        { "type=\"always\"", IRSettings::always, false },     { "type=\"twoWay\"", IRSettings::twoWay, false },
        { "type=\"threeWay\"", IRSettings::threeWay, false }, { "type=\"blend\"", IRSettings::blend, false },
        { "type=\"ThreeWay\"", IRSettings::threeWay, false }, { "type=\"THREEWAY\"", IRSettings::threeWay, false },
        { "type=\"TWOWAY\"", IRSettings::twoWay, false },      { "type=\"Blend\"", IRSettings::blend, false },
        { "type=\"\"", IRSettings::always, true },            { "", IRSettings::always, true },
        { "type=\"fourWay\"", IRSettings::always, true },     { "type=\" blend\"", IRSettings::always, true },
        { "Type=\"blend\"", IRSettings::always, true },
    };
    for (const auto& c : cases)
    {
        auto d = DescriptionFixture::named ("Reader IR");
        d.irs = juce::String ("<IRSettings><IRSetting name=\"n\" ") + c.attribute + "/></IRSettings>";
        // The logger is shared, so clearing it first makes the counts below reflect this read
        // alone.
        logger().clear();
        const auto s = read (d);
        ASSERT_EQ (s.internalAmpSettings.irSettings.size(), 1u) << c.attribute;
        EXPECT_EQ (s.internalAmpSettings.irSettings[0]->type, c.type) << c.attribute;
        EXPECT_EQ (logger().countStartingWith ("WARNING: Unknonw IRType"), c.warns ? 1 : 0) << c.attribute;
        // Counting every line that starts with "WARNING: " shows that the IR type warning is the
        // only warning the read produced.
        EXPECT_EQ (logger().countStartingWith ("WARNING: "), c.warns ? 1 : 0) << c.attribute;
    }
}

TEST (SoundSettingsReaderTest, IrSettingAndIrFileTagsMustMatchExactly)
{
    auto d = DescriptionFixture::named ("Reader IR Tags");
    // IRSettings is found ignoring case, but its IRSetting children and their IRFile children must
    // match the tag exactly. The irSetting and irfile elements are skipped, as are Other and
    // Something. An IRFile with no name reads as an empty string, and one with no gain reads as 0.
    d.irs = "<irsettings>"
            "<IRSetting type=\"always\" name=\"first\"><IRFile irFileName=\"a\"/><irfile irFileName=\"b\"/><Other/>"
            "<IRFile gain=\"2\"/></IRSetting>"
            "<irSetting type=\"always\" name=\"wrongCase\"/>"
            "<Something/>"
            "<IRSetting type=\"twoWay\"/>"
            "</irsettings>";
    const auto s = read (d);
    const auto& irs = s.internalAmpSettings.irSettings;
    ASSERT_EQ (irs.size(), 2u);
    EXPECT_EQ (irs[0]->name, "first");
    ASSERT_EQ (irs[0]->files.size(), 2u);
    EXPECT_EQ (irs[0]->files[0]->irFileName, "a");
    EXPECT_EQ (irs[0]->files[0]->gain, 0.0f);
    EXPECT_EQ (irs[0]->files[1]->irFileName, "");
    EXPECT_EQ (irs[0]->files[1]->gain, 2.0f);
    // The last IRSetting has no name attribute, so its name is empty rather than "Unknown".
    EXPECT_EQ (irs[1]->name, "");
    EXPECT_EQ (irs[1]->type, IRSettings::twoWay);
    EXPECT_TRUE (irs[1]->files.empty());
}

TEST (SoundSettingsReaderTest, EqBandsFromTheFirstFourChildren)
{
    auto d = DescriptionFixture::named ("Reader EQ");
    // Bands are filled from the first children by position. A present child with a missing
    // attribute reads 0 or an empty string, not the defaults of 6 and 1. Bands 2 and 3 have no
    // child and keep those defaults.
    d.eq = "<EQSettings><B lowIrFileName=\"memory:l0\" gain=\"3\"/><B realisticGain=\"0.5\"/></EQSettings>";
    auto s = read (d);
    const auto& eq = s.internalAmpSettings.eqSettings;
    EXPECT_EQ (eq[0].lowIrFileName, "memory:l0");
    EXPECT_EQ (eq[0].highIrFileName, "");
    EXPECT_EQ (eq[0].gain, 3.0f);
    EXPECT_EQ (eq[0].realisticGain, 0.0f); // present child, missing attribute: 0
    EXPECT_EQ (eq[1].gain, 0.0f);
    EXPECT_EQ (eq[1].realisticGain, 0.5f);
    for (size_t i : { 2u, 3u })
    {
        EXPECT_EQ (eq[i].gain, 6.0f);
        EXPECT_EQ (eq[i].realisticGain, 1.0f);
        EXPECT_TRUE (eq[i].lowIrFileName.isEmpty());
        EXPECT_TRUE (eq[i].highIrFileName.isEmpty());
    }

    juce::String five;
    // Five children are written with gains 0 to 4. Only the first four are read, so gain 4 is
    // dropped.
    for (int i = 0; i < 5; ++i)
        five << "<B gain=\"" << i << "\"/>";
    d.eq = "<EQSettings>" + five + "</EQSettings>";
    s = read (d);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s.internalAmpSettings.eqSettings[(size_t) i].gain, (float) i);
}

TEST (SoundSettingsReaderTest, IntegerAttributesParseLikeAtoi)
{
    auto d = DescriptionFixture::named ("Reader Atoi");
    // Integer attributes go through the atoi rules, so "x2" gives 0, " 2 tubes" gives 2 and "2x"
    // gives 2.
    d.internalAttributes = "inputType=\"x2\"";
    d.tubes = "<TubeSettings amountOfPreampTubes=\" 2 tubes\"><PowerAmpTube><TubeSetting tubeType=\"2x\"/></PowerAmpTube></TubeSettings>";
    const auto s = read (d);
    EXPECT_EQ (s.internalAmpSettings.inputType, 0);
    EXPECT_EQ (s.internalAmpSettings.powerAmpTube.tubeType, 2);
    EXPECT_EQ (s.internalAmpSettings.amountOfPreampTubes, 2);
}

TEST (SoundSettingsReaderTest, ElementLookupsIgnoreLetterCaseAndTakeTheFirst)
{
    DescriptionFixture d;
    d.rootAttributes = "name=\"Reader Case\"";
    // Both UI tags match once case is ignored, and the first one in document order wins, so
    // knobFilename is "first".
    d.ui = "<uisettings knobFilename=\"first\"/><UISettings knobFilename=\"second\"/>";
    d.tubes = "<TUBESETTINGS amountOfPreampTubes=\"4\"><powerAmpTube><tubesetting vPlus=\"123\"/></powerAmpTube></TUBESETTINGS>";
    const auto s = read (d);
    EXPECT_EQ (s.uiSettings.knobFilename, "first");
    EXPECT_EQ (s.internalAmpSettings.amountOfPreampTubes, 4);
    EXPECT_EQ (s.internalAmpSettings.powerAmpTube.vPlus, 123.0);
}

TEST (SoundSettingsReaderTest, MissingRequiredElementIsNamedAndReadingDoesNotCrash)
{
    // Each case removes or breaks one required element, and findMissingRequiredElement names it by
    // a slash-separated path below the root. The power tube's TubeSetting is looked up by tag, so
    // an Other child there counts as missing, unlike the positional preamp tubes. The constructor
    // must still finish with the name read and the power tube at its defaults.
    const struct { const char* expected; void (*change) (DescriptionFixture&); } cases[] = {
        { "MaxMinSettings", [] (DescriptionFixture& d) { d.maxMin = {}; } },
        { "UISettings", [] (DescriptionFixture& d) { d.ui = {}; } },
        { "InternalAmpSettings/TubeSettings", [] (DescriptionFixture& d) { d.tubes = {}; } },
        { "InternalAmpSettings/TubeSettings/PowerAmpTube",
          [] (DescriptionFixture& d) { d.tubes = "<TubeSettings><PreAmpTubes><T/></PreAmpTubes></TubeSettings>"; } },
        { "InternalAmpSettings/TubeSettings/PowerAmpTube/TubeSetting",
          [] (DescriptionFixture& d) { d.tubes = "<TubeSettings><PowerAmpTube><Other vPlus=\"1\"/></PowerAmpTube></TubeSettings>"; } },
        { "InternalAmpSettings/IRSettings", [] (DescriptionFixture& d) { d.irs = {}; } },
        { "InternalAmpSettings/EQSettings", [] (DescriptionFixture& d) { d.eq = {}; } },
    };
    for (const auto& c : cases)
    {
        auto d = DescriptionFixture::named ("Reader Missing");
        c.change (d);
        const auto description = d.element();
        EXPECT_EQ (SoundSettings::findMissingRequiredElement (*description), c.expected);
        const SoundSettings s (*description);
        EXPECT_EQ (s.name, "Reader Missing");
        expectDefaultTube (s.internalAmpSettings.powerAmpTube);
    }

    // When InternalAmpSettings itself is absent, the search reports that element rather than
    // anything beneath it, and reading leaves the IR list empty.
    const auto noInternal = xml ("<AmpModel name=\"x\"><MaxMinSettings/><UISettings/></AmpModel>");
    EXPECT_EQ (SoundSettings::findMissingRequiredElement (*noInternal), "InternalAmpSettings");
    const SoundSettings s (*noInternal);
    EXPECT_TRUE (s.internalAmpSettings.irSettings.empty());

    // An empty string means no required element is missing. This holds for the full default
    // fixture, and also once the optional presets section is removed.
    EXPECT_EQ (SoundSettings::findMissingRequiredElement (*DescriptionFixture().element()), "");
    // Optional elements may be missing.
    auto optional = DescriptionFixture::named ("Reader Optional");
    optional.presets = {};
    EXPECT_EQ (SoundSettings::findMissingRequiredElement (*optional.element()), "");
}

TEST (SoundSettingsReaderTest, TubeReadingOverwritesTheWholeRecord)
{
    // The record starts with values 1 to 6 in every field. After the read only rk comes from the
    // XML, and every other field is reset to its default rather than kept.
    TubeSetting tube { 1.0, 2.0, 3.0, 4.0, 5.0, 6 };
    readTubeSetting (tube, *xml ("<TubeSetting rk=\"10\"/>"));
    EXPECT_EQ (tube.rk, 10.0);
    EXPECT_EQ (tube.vPlus, 250.0);
    EXPECT_EQ (tube.vk0, 2.5);
    EXPECT_EQ (tube.rp, 100000.0);
    EXPECT_EQ (tube.lowPassFbk, 0.0);
    EXPECT_EQ (tube.tubeType, 0);
}
