/*
 * Tests readAmpList, which reads an amp list document and, for each Amp entry, asks a description
 * source for the named file and turns the description into a model. FixtureSource stands in for
 * that source: it serves descriptions from a map and records every name it is asked for. The tests
 * can then check the models returned, their order, and which lookups happened. The shared logger
 * is cleared before each read so that its warnings can be counted.
 */
#include "model/AmpListReader.h"
#include "support/DescriptionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using zarvo::test::DescriptionFixture;
using zarvo::test::logger;

namespace
{
// Descriptions by file name, as the embedded table would give them after deciphering.
struct FixtureSource
{
    std::map<juce::String, juce::String> documents;
    std::vector<juce::String> asked;

    DescriptionSource source()
    {
        // The function captures this, so the FixtureSource must outlive it; a name not in the map
        // gives nullptr, just as text that does not parse does.
        return [this] (const juce::String& fileName) -> std::unique_ptr<juce::XmlElement>
        {
            asked.push_back (fileName);
            const auto found = documents.find (fileName);
            return found != documents.end() ? juce::parseXML (found->second) : nullptr;
        };
    }
};

juce::StringArray namesOf (const std::vector<std::shared_ptr<SoundSettings>>& models)
{
    juce::StringArray names;
    for (const auto& m : models)
        names.add (m->name);
    return names;
}
} // namespace

TEST (AmpListReaderTest, ModelsInListOrder)
{
    FixtureSource data;
    data.documents["one.zvmx"] = DescriptionFixture::named ("List One").text();
    data.documents["two.zvmx"] = DescriptionFixture::named ("List Two").text();
    data.documents["three.zvmx"] = DescriptionFixture::named ("List Three").text();

    logger().clear();
    // Only elements tagged exactly Amp count: the lowercase amp and Other entries are never asked
    // for, so three.zvmx is looked up once.
    const auto models = readAmpList ("<?xml version=\"1.0\"?><Amps><Amp fileName=\"two.zvmx\"/><Amp fileName=\"one.zvmx\"/>"
                                     "<amp fileName=\"three.zvmx\"/><Other fileName=\"three.zvmx\"/>"
                                     "<Amp fileName=\"three.zvmx\"/></Amps>",
                                     data.source());
    EXPECT_EQ (namesOf (models), (juce::StringArray { "List Two", "List One", "List Three" }));
    EXPECT_EQ (data.asked, (std::vector<juce::String> { "two.zvmx", "one.zvmx", "three.zvmx" }));
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
}

TEST (AmpListReaderTest, UnreadableEntriesAreLeftOutWithOneWarningEach)
{
    FixtureSource data;
    data.documents["good.zvmx"] = DescriptionFixture::named ("List Good").text();
    data.documents["broken.zvmx"] = "<AmpModel name=\"x\"><MaxMin"; // does not parse
    auto incomplete = DescriptionFixture::named ("List Incomplete");
    incomplete.eq = {};
    data.documents["incomplete.zvmx"] = incomplete.text();

    logger().clear();
    const auto models = readAmpList ("<Amps><Amp fileName=\"missing.zvmx\"/><Amp fileName=\"good.zvmx\"/>"
                                     "<Amp fileName=\"broken.zvmx\"/><Amp/><Amp fileName=\"incomplete.zvmx\"/>"
                                     "<Amp fileName=\"good.zvmx\"/></Amps>",
                                     data.source());
    // good.zvmx is listed twice and gives two models, so repeated entries are not merged; every
    // other entry is left out.
    EXPECT_EQ (namesOf (models), (juce::StringArray { "List Good", "List Good" }));

    const auto lines = logger().lines();
    // One warning per dropped entry, logged in list order: missing, broken, nameless, incomplete.
    ASSERT_EQ (logger().countStartingWith ("WARNING: "), 4) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains ("\"missing.zvmx\""));
    EXPECT_TRUE (lines[1].contains ("\"broken.zvmx\""));
    EXPECT_TRUE (lines[2].contains ("\"\"")); // an entry without fileName looks up the empty name
    EXPECT_TRUE (lines[3].contains ("\"incomplete.zvmx\""));
    // The incomplete fixture had its eq cleared, so its warning names the missing EQSettings
    // element.
    EXPECT_TRUE (lines[3].contains ("EQSettings"));
    // Six lookups: every entry is asked for, including the nameless one and both good ones.
    EXPECT_EQ (data.asked.size(), 6u);
}

TEST (AmpListReaderTest, AListThatIsNoDocumentGivesNoModels)
{
    FixtureSource data;
    logger().clear();
    EXPECT_TRUE (readAmpList ("not xml", data.source()).empty());
    EXPECT_TRUE (readAmpList ("<Amps/>", data.source()).empty());
    EXPECT_TRUE (data.asked.empty());
    // Both calls together log one warning, and no description is asked for.
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
}
