/*
 * Tests how SoundSettings builds its preset list. Factory presets come from a model description,
 * and user presets from a properties file of that model. The tests also cover adding and deleting
 * presets and how failures are reported and left on disk: unwritable, damaged, unreadable,
 * read-only and linked files. The PresetsTest fixture gives each test a model name of its own and
 * deletes that model's preset file before the test runs. Its helpers build factory XML, write a
 * preset file with the same PropertiesFile options the model uses, and read a file's bytes, its
 * stored preset names or a preset's drive value. logger() collects the warnings that failed saves
 * print, and each check clears it first.
 */
#include "model/FileSaving.h"
#include "model/SoundSettings.h"
#include "model/UserPresetFile.h"
#include "support/DamagedPresetFiles.h"
#include "support/DescriptionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using zarvo::test::DescriptionFixture;
using zarvo::test::logger;
using zarvo::test::stateText;
using zarvo::test::xml;

namespace
{
// Builds "<Presets …>" with count Preset elements named "Factory 0", "Factory 1", …, each holding
// stateText ("f" + i). A count of 0 gives an empty Presets element. presetsAttributes is inserted
// verbatim after the tag name, as in defaultPresetIndex="2".
juce::String factoryPresets (int count, const juce::String& presetsAttributes = {})
{
    juce::String text = "<Presets " + presetsAttributes + ">";
    for (int i = 0; i < count; ++i)
        text << "<Preset name=\"Factory " << i << "\">" << stateText ("f" + juce::String (i)) << "</Preset>";
    return text + "</Presets>";
}

// The file that a model of this name reads and writes its user presets to, as
// makeUserPresetFileOptions places it.
juce::File presetFileOf (const juce::String& modelName)
{
    return SoundSettings::makeUserPresetFileOptions (modelName).getDefaultFile();
}

// Each test uses a model name of its own, so the preset files of different tests never meet.
class PresetsTest : public ::testing::Test
{
protected:
    // The name comes from the running test, for example "Presets AFailedWriteIsReported".
    // deleteRecursively also removes a folder that a test left at the file's path.
    void SetUp() override
    {
        modelName = juce::String ("Presets ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        presetFileOf (modelName).deleteRecursively();
        logger().clear();
    }

    // A negative factoryCount leaves d.presets as DescriptionFixture::named gives it. Zero or more
    // replaces it with that many factory presets.
    DescriptionFixture description (int factoryCount, const juce::String& presetsAttributes = {}) const
    {
        auto d = DescriptionFixture::named (modelName);
        if (factoryCount >= 0)
            d.presets = factoryPresets (factoryCount, presetsAttributes);
        return d;
    }

    // Written through PropertiesFile with the model's own options, under userPresetsKey, so the
    // file looks as if a save had written it. A failed ASSERT here only returns from this helper.
    void writePresetFile (const juce::String& presetsValue) const
    {
        juce::PropertiesFile file (SoundSettings::makeUserPresetFileOptions (modelName));
        file.setValue (SoundSettings::userPresetsKey, presetsValue);
        ASSERT_TRUE (file.save());
    }

    // Keep A, Keep B and Keep C, as a save writes them.
    void writeKeepABC() const
    {
        writePresetFile ("<Presets><Preset name=\"Keep A\">" + stateText ("a") + "</Preset><Preset name=\"Keep B\">"
                         + stateText ("b") + "</Preset><Preset name=\"Keep C\">" + stateText ("c") + "</Preset></Presets>");
    }

    // As a string: the framework's comparison of two empty blocks passes null to memcmp.
    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        // An empty file gives an empty string without data.getData() being read.
        return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
    }

    // Reads the file as XML properties and lists the name attribute of every child of the stored
    // value, whatever its tag. An unparseable or missing value gives "".
    static juce::String presetNamesIn (const juce::File& file)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile properties (file, options);
        juce::StringArray names;
        if (const auto stored = juce::parseXML (properties.getValue (SoundSettings::userPresetsKey)))
            for (auto* preset : stored->getChildIterator())
                names.add (preset->getStringAttribute ("name"));
        return names.joinIntoString (", ");
    }

    static juce::String driveOf (const PresetSetting& preset)
    {
        const auto* param = preset.state != nullptr ? preset.state->getFirstChildElement() : nullptr;
        return param != nullptr ? param->getStringAttribute ("value") : juce::String ("<none>");
    }

    juce::String modelName;
};
} // namespace

TEST_F (PresetsTest, DefaultPresetIndexWithinTheFactoryPresets)
{
    // The index is kept only when it lies within the 3 factory presets; 3 and -1 fall back to 0.
    // "1x" reads as 1 from its leading digits and "x1" as 0. The attribute name must match in
    // case, so "DefaultPresetIndex" is ignored.
    const struct { const char* attribute; int expected; } cases[] = {
        { "defaultPresetIndex=\"2\"", 2 }, { "defaultPresetIndex=\"3\"", 0 }, { "defaultPresetIndex=\"-1\"", 0 },
        { "", 0 },                          { "defaultPresetIndex=\"1x\"", 1 }, { "defaultPresetIndex=\"x1\"", 0 },
        { "DefaultPresetIndex=\"2\"", 0 },
    };
    for (const auto& c : cases)
    {
        const SoundSettings s (*description (3, c.attribute).element());
        ASSERT_EQ (s.presets.size(), 3u);
        EXPECT_EQ (s.currentPresetIndex, c.expected) << c.attribute;
    }
}

// Every child of the presets element that holds a child element becomes a factory preset, whatever
// its tag. The Empty and Text children have no child element and are skipped. A name attribute is
// optional, and of two states only the first is used.
TEST_F (PresetsTest, FactoryPresetsInDocumentOrderWithDeepCopiedStates)
{
    auto d = description (-1);
    d.presets = "<presets><Preset name=\"A\">" + stateText ("1") + "</Preset><Anything>" + stateText ("2")
                + "</Anything><Empty name=\"no state\"/><Text name=\"text only\">hello</Text>"
                  "<Preset>" + stateText ("4") + stateText ("5") + "</Preset></presets>";
    const auto root = d.element();
    const SoundSettings s (*root);

    // Of the five children, A, Anything and the unnamed Preset remain.
    ASSERT_EQ (s.presets.size(), 3u);
    EXPECT_EQ (s.presets[0]->name, "A");
    EXPECT_EQ (s.presets[1]->name, "");
    EXPECT_EQ (s.presets[2]->name, "");
    EXPECT_EQ (driveOf (*s.presets[0]), "1");
    EXPECT_EQ (driveOf (*s.presets[1]), "2");
    EXPECT_EQ (driveOf (*s.presets[2]), "4");
    for (const auto& p : s.presets)
    {
        EXPECT_FALSE (p->isUserPreset);
        // Each state keeps the tag and the UserCabSettings child that stateText gives it.
        EXPECT_EQ (p->state->getTagName(), "ZarvoV2021.1");
        EXPECT_NE (p->state->getChildByName ("UserCabSettings"), nullptr);
    }

    // The state is a copy: changing the description afterwards leaves the preset alone.
    root->getChildByName ("presets")->getFirstChildElement()->getFirstChildElement()->getFirstChildElement()->setAttribute ("value", "changed");
    EXPECT_EQ (driveOf (*s.presets[0]), "1");
}

TEST_F (PresetsTest, NoPresetsAndNoFileGiveAnEmptyList)
{
    const SoundSettings s (*description (-1).element());
    EXPECT_TRUE (s.presets.empty());
    EXPECT_EQ (s.currentPresetIndex, 0);
    // Building the list only reads: with no user presets nothing is created on disk.
    EXPECT_FALSE (presetFileOf (modelName).exists()); // reading never writes
}

TEST_F (PresetsTest, PresetFileSitsBesideTheSettingsFileUnderTheConfigFolder)
{
    const SoundSettings s (*description (0).element());
    const auto file = s.userPresetFileOptions.getDefaultFile();
    // The file name is applicationName followed by filenameSuffix, in the "Zarvo - Tarnu" folder
    // under the test home's .config.
    EXPECT_EQ (file.getFileName(), "Zarvo - Tarnu." + modelName + "PresetSettings");
    EXPECT_EQ (file.getParentDirectory(), zarvo::test::testHome().getChildFile (".config/Zarvo - Tarnu"));
    EXPECT_EQ (s.userPresetFileOptions.applicationName, "Zarvo - Tarnu");
    EXPECT_EQ (s.userPresetFileOptions.filenameSuffix, "." + modelName + "PresetSettings");
    EXPECT_EQ (s.userPresetFileOptions.storageFormat, juce::PropertiesFile::storeAsXML);
    // These must match the options that writePresetFile and the other helpers use to read and
    // write the same file.
    EXPECT_EQ (s.userPresetFileOptions.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (s.userPresetFileOptions.commonToAllUsers);
    EXPECT_FALSE (s.userPresetFileOptions.ignoreCaseOfKeyNames);
}

// A description whose root has no attributes, and so no model name, uses "Unknown" in the suffix.
TEST_F (PresetsTest, UnnamedModelUsesTheUnknownFile)
{
    DescriptionFixture d;
    d.rootAttributes = {};
    const SoundSettings s (*d.element());
    EXPECT_EQ (s.userPresetFileOptions.filenameSuffix, ".UnknownPresetSettings");
    EXPECT_EQ (s.userPresetFileOptions.getDefaultFile().getFileName(), "Zarvo - Tarnu.UnknownPresetSettings");
}

TEST_F (PresetsTest, SavedPresetsAreReadBackByANewModelAndDeleted)
{
    SoundSettings s (*description (2, "defaultPresetIndex=\"1\"").element());
    ASSERT_EQ (s.currentPresetIndex, 1);

    // Each save appends the preset after the two factory presets and makes it current: 2, then 3.
    // A repeated name is allowed.
    EXPECT_TRUE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("u1")))));
    EXPECT_EQ (s.currentPresetIndex, 2);
    EXPECT_TRUE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("u2")))));
    EXPECT_EQ (s.currentPresetIndex, 3);
    ASSERT_TRUE (presetFileOf (modelName).existsAsFile());

    {
        // A list built again chooses the description's default index 1, not the preset that was
        // current when the list was saved.
        const SoundSettings reread (*description (2, "defaultPresetIndex=\"1\"").element());
        ASSERT_EQ (reread.presets.size(), 4u);
        EXPECT_EQ (reread.currentPresetIndex, 1);
        EXPECT_EQ (reread.presets[0]->name, "Factory 0");
        EXPECT_FALSE (reread.presets[1]->isUserPreset);
        EXPECT_EQ (reread.presets[2]->name, "Mine");
        EXPECT_EQ (reread.presets[3]->name, "Mine");
        EXPECT_TRUE (reread.presets[2]->isUserPreset);
        EXPECT_TRUE (reread.presets[3]->isUserPreset);
        EXPECT_EQ (driveOf (*reread.presets[2]), "u1");
        EXPECT_EQ (driveOf (*reread.presets[3]), "u2");
        // The state read back equals the state the first list saved.
        EXPECT_TRUE (reread.presets[3]->state->isEquivalentTo (s.presets[3]->state.get(), false));
    }

    // Only user presets are written.
    {
        juce::PropertiesFile file (SoundSettings::makeUserPresetFileOptions (modelName));
        const auto stored = juce::parseXML (file.getValue (SoundSettings::userPresetsKey));
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getTagName(), "Presets");
        // Two children: only the two "Mine" presets are written, never the factory presets.
        EXPECT_EQ (stored->getNumChildElements(), 2);
        EXPECT_EQ (stored->getFirstChildElement()->getTagName(), "Preset");
        EXPECT_EQ (stored->getFirstChildElement()->getStringAttribute ("name"), "Mine");
    }

    // Deleting the first "Mine" sets the current index to 0, and the second "Mine" (u2) moves to
    // index 2.
    s.currentPresetIndex = 2;
    EXPECT_TRUE (s.deleteCurrentPreset());
    EXPECT_EQ (s.currentPresetIndex, 0);
    ASSERT_EQ (s.presets.size(), 3u);
    EXPECT_EQ (driveOf (*s.presets[2]), "u2");

    s.currentPresetIndex = 2;
    EXPECT_TRUE (s.deleteCurrentPreset());
    EXPECT_EQ (s.presets.size(), 2u);

    const SoundSettings afterDelete (*description (2).element());
    EXPECT_EQ (afterDelete.presets.size(), 2u);

    juce::PropertiesFile file (SoundSettings::makeUserPresetFileOptions (modelName));
    ASSERT_TRUE (file.containsKey (SoundSettings::userPresetsKey));
    const auto stored = juce::parseXML (file.getValue (SoundSettings::userPresetsKey));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "Presets");
    // After the last user preset is deleted the key remains, holding an empty Presets element.
    EXPECT_EQ (stored->getNumChildElements(), 0);
}

TEST_F (PresetsTest, DeletingAFactoryPresetOrWithABadIndex)
{
    // A factory preset can be deleted from the list. Removing index 1 moves "Factory 2" to index 1
    // and makes index 0 current.
    SoundSettings s (*description (3).element());
    s.currentPresetIndex = 1;
    EXPECT_TRUE (s.deleteCurrentPreset());
    ASSERT_EQ (s.presets.size(), 2u);
    EXPECT_EQ (s.presets[1]->name, "Factory 2");
    EXPECT_EQ (s.currentPresetIndex, 0);

    // Past the end (2 and 5) and negative (-1) indexes remove nothing, still return true and leave
    // the index as it was set.
    for (int bad : { 2, 5, -1 })
    {
        s.currentPresetIndex = bad;
        EXPECT_TRUE (s.deleteCurrentPreset());
        EXPECT_EQ (s.presets.size(), 2u);
        EXPECT_EQ (s.currentPresetIndex, bad); // nothing removed, index left
    }
    EXPECT_TRUE (presetFileOf (modelName).existsAsFile()); // saved also when nothing was removed
}

TEST_F (PresetsTest, UserPresetFileElementsAreCheckedBeforeUse)
{
    // Only elements tagged Preset, in any letter case, that hold a child element are read.
    // Setting, the childless Preset and the text-only Preset are skipped, which leaves the factory
    // preset, lower and upper.
    writePresetFile ("<Presets><preset name=\"lower\">" + stateText ("a") + "</preset>"
                     "<Setting name=\"skipped\">" + stateText ("b") + "</Setting>"
                     "<PRESET name=\"upper\">" + stateText ("c") + "</PRESET>"
                     "<Preset name=\"childless\"/>"
                     "<Preset name=\"text only\">just text</Preset></Presets>");
    const SoundSettings s (*description (1).element());
    ASSERT_EQ (s.presets.size(), 3u);
    EXPECT_EQ (s.presets[1]->name, "lower");
    EXPECT_EQ (s.presets[2]->name, "upper");
    EXPECT_EQ (driveOf (*s.presets[2]), "c");
    EXPECT_TRUE (s.presets[1]->isUserPreset);
}

TEST_F (PresetsTest, UnreadableUserPresetsAddNothingAndLeaveTheFile)
{
    const auto file = presetFileOf (modelName);
    // Text that is not XML, and XML left unclosed, add no preset, and building the list does not
    // rewrite the file.
    const juce::String cases[] = { "not xml at all", "<Presets><Preset name=\"x\">" };
    for (const auto& value : cases)
    {
        writePresetFile (value);
        const auto before = file.loadFileAsString();
        const SoundSettings s (*description (1).element());
        EXPECT_EQ (s.presets.size(), 1u) << value;
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    // A file that is no properties file at all.
    ASSERT_TRUE (file.replaceWithText ("garbage <<<"));
    const SoundSettings s (*description (1).element());
    EXPECT_EQ (s.presets.size(), 1u);
    EXPECT_EQ (file.loadFileAsString(), "garbage <<<");

    // A file without the key.
    file.deleteFile();
    {
        // A valid properties file without userPresetsKey also adds nothing.
        juce::PropertiesFile other (SoundSettings::makeUserPresetFileOptions (modelName));
        other.setValue ("somethingElse", 1);
        ASSERT_TRUE (other.save());
    }
    const SoundSettings t (*description (1).element());
    EXPECT_EQ (t.presets.size(), 1u);
}

TEST_F (PresetsTest, SavingKeepsOtherKeysOfThePresetFile)
{
    {
        juce::PropertiesFile other (SoundSettings::makeUserPresetFileOptions (modelName));
        other.setValue ("somethingElse", "kept");
        ASSERT_TRUE (other.save());
    }
    SoundSettings s (*description (0).element());
    EXPECT_TRUE (s.saveNewUserPreset ("p", std::shared_ptr<juce::XmlElement> (xml (stateText ("1")))));
    juce::PropertiesFile file (SoundSettings::makeUserPresetFileOptions (modelName));
    EXPECT_EQ (file.getValue ("somethingElse"), "kept");
    EXPECT_TRUE (file.containsKey (SoundSettings::userPresetsKey));
}

TEST_F (PresetsTest, AFailedWriteIsReported)
{
    SoundSettings s (*description (1).element());
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE (presetFileOf (modelName).createDirectory());

    logger().clear();
    // A failed save returns false and logs exactly one WARNING naming the file's path, but the
    // preset stays in the list and current.
    EXPECT_FALSE (s.saveNewUserPreset ("lost", std::shared_ptr<juce::XmlElement> (xml (stateText ("1")))));
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
    EXPECT_TRUE (logger().lines().joinIntoString ("\n").contains (presetFileOf (modelName).getFullPathName()));
    // The list keeps the change.
    ASSERT_EQ (s.presets.size(), 2u);
    EXPECT_EQ (s.currentPresetIndex, 1);

    logger().clear();
    // The failed delete also warns once, and still removes the preset from the list.
    EXPECT_FALSE (s.deleteCurrentPreset());
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
    EXPECT_EQ (s.presets.size(), 1u);

    // With the folder gone, saveUserPresets writes the list without a warning.
    presetFileOf (modelName).deleteRecursively();
    logger().clear();
    EXPECT_TRUE (s.saveUserPresets());
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
}

// Two instances of the system with their own lists of one model's presets, on one file.
TEST_F (PresetsTest, TwoListsOnOneFileChangeOnlyTheirOwnPresets)
{
    SoundSettings a (*description (1).element());
    SoundSettings b (*description (1).element());
    // Lists each preset's name, marking the factory ones.
    const auto names = [] (const SoundSettings& s) {
        juce::StringArray list;
        for (const auto& p : s.presets)
            list.add (p->name + (p->isUserPreset ? "" : " (factory)"));
        return list.joinIntoString (", ");
    };
    // Reads what the file holds, independently of either list, as "name drive" pairs.
    const auto onDisk = [this] {
        const UserPresetFile file (SoundSettings::makeUserPresetFileOptions (modelName));
        juce::StringArray list;
        for (const auto& p : file.readPresets())
            list.add (p->name + " " + driveOf (*p));
        return list.joinIntoString (", ");
    };

    EXPECT_TRUE (a.saveNewUserPreset ("Lead", std::shared_ptr<juce::XmlElement> (xml (stateText ("L")))));
    // b's own list shows a's "Lead" after b saves, so a save also picks up what another list wrote
    // to the file.
    EXPECT_TRUE (b.saveNewUserPreset ("Rhythm", std::shared_ptr<juce::XmlElement> (xml (stateText ("R")))));
    EXPECT_EQ (onDisk(), "Lead L, Rhythm R");
    EXPECT_EQ (names (b), "Factory 0 (factory), Lead, Rhythm");
    EXPECT_EQ (b.currentPresetIndex, 2);

    // A lists B's preset and keeps its own current; B deletes A's preset.
    const auto lead = a.presets[1];
    EXPECT_TRUE (a.reloadUserPresets());
    EXPECT_EQ (names (a), "Factory 0 (factory), Lead, Rhythm");
    EXPECT_EQ (a.presets[1], lead);
    EXPECT_EQ (a.currentPresetIndex, 1);
    b.currentPresetIndex = 1;
    // b's index 1 is "Lead", the preset that a saved; b deletes it from the file.
    EXPECT_TRUE (b.deleteCurrentPreset());
    EXPECT_EQ (onDisk(), "Rhythm R");

    // A saves again, "Lead" still in its list: it is not written back, and "Rhythm" stays.
    EXPECT_TRUE (a.saveNewUserPreset ("Solo", std::shared_ptr<juce::XmlElement> (xml (stateText ("S")))));
    // a's save does not write back the "Lead" that b deleted, and a's list loses it too.
    EXPECT_EQ (onDisk(), "Rhythm R, Solo S");
    EXPECT_EQ (names (a), "Factory 0 (factory), Rhythm, Solo");
    EXPECT_EQ (a.currentPresetIndex, 2);

    // Same names, other sounds: each delete removes its own.
    EXPECT_TRUE (b.saveNewUserPreset ("Solo", std::shared_ptr<juce::XmlElement> (xml (stateText ("S2")))));
    // Two presets named "Solo" with different states are both kept.
    EXPECT_EQ (onDisk(), "Rhythm R, Solo S, Solo S2");
    // a's current preset is its own "Solo" (S), and only that one is removed, not b's S2.
    EXPECT_TRUE (a.deleteCurrentPreset()); // A's "Solo"
    EXPECT_EQ (onDisk(), "Rhythm R, Solo S2");

    // A current user preset that another list deleted: after listing again, no preset is current.
    EXPECT_TRUE (b.reloadUserPresets());
    // b's current preset is S2; a then deletes that preset from the file.
    b.currentPresetIndex = 2;
    ASSERT_EQ (driveOf (*b.presets[2]), "S2");
    EXPECT_TRUE (a.reloadUserPresets());
    a.currentPresetIndex = 2;
    EXPECT_TRUE (a.deleteCurrentPreset());
    EXPECT_TRUE (b.reloadUserPresets());
    EXPECT_EQ (names (b), "Factory 0 (factory), Rhythm");
    // After reloading, b's current preset is gone from the file, so the index becomes -1 rather
    // than pointing at another preset.
    EXPECT_EQ (b.currentPresetIndex, -1);
}

TEST_F (PresetsTest, AFileThatCannotBeReadIsNeverWritten)
{
    const auto file = presetFileOf (modelName);
    // Each kind of damage has a description (what), a cause used in the problem text, and make,
    // which damages the file that writeKeepABC has just written.
    for (const auto& damage : zarvo::test::damagedPresetFiles (file))
    {
        SCOPED_TRACE (damage.what);
        file.deleteRecursively();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        writeKeepABC();
        SoundSettings s (*description (1).element());
        // The factory preset plus Keep A, B and C, read before the damage.
        ASSERT_EQ (s.presets.size(), 4u);
        damage.make();
        ASSERT_TRUE (file.exists());
        // Some kinds of damage leave a folder at the path; then only its staying a folder is
        // checked, not its bytes.
        const bool folder = file.isDirectory();
        const auto before = folder ? std::string() : bytesOf (file);

        // Read when the list is built: nothing of the file is listed, and the reason is there to show.
        const auto problem = "cannot be read (" + damage.cause + ") and is left untouched";
        EXPECT_FALSE (s.reloadUserPresets());
        EXPECT_EQ (s.userPresetFileProblem, problem);
        EXPECT_EQ (SoundSettings (*description (1).element()).presets.size(), 1u);

        logger().clear();
        // A save is refused outright, with one warning containing the path and "cannot be read",
        // so nothing written can replace the damaged file.
        EXPECT_FALSE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("m")))));
        EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
        EXPECT_TRUE (logger().lines().joinIntoString ("\n").contains (file.getFullPathName() + " cannot be read"));
        EXPECT_EQ (s.userPresetFileProblem, problem);
        EXPECT_FALSE (s.deleteCurrentPreset());
        EXPECT_FALSE (s.reloadUserPresets());

        // The path keeps its kind (file or folder) and a file keeps every byte.
        EXPECT_EQ (file.isDirectory(), folder);
        if (! folder)
            EXPECT_EQ (bytesOf (file), before);
    }
    // Removes whatever the last kind of damage left at the path.
    file.deleteRecursively();
}

// Saves land whole, through a link, and never over a file the user made read-only.
TEST_F (PresetsTest, ALinkedFileIsWrittenThroughItsLinkAndAReadOnlyOneIsLeftAlone)
{
    const auto file = presetFileOf (modelName);
    const auto synced = zarvo::test::testHome().getChildFile ("synced-" + modelName);
    synced.deleteRecursively();
    ASSERT_TRUE (synced.createDirectory());
    const auto target = synced.getChildFile ("presets.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The preset file becomes a link to a target that does not exist yet; the first save creates
    // the target.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    SoundSettings s (*description (1).element());
    ASSERT_TRUE (s.saveNewUserPreset ("Synced", std::shared_ptr<juce::XmlElement> (xml (stateText ("s")))));
    ASSERT_TRUE (s.saveNewUserPreset ("Second", std::shared_ptr<juce::XmlElement> (xml (stateText ("t")))));
    // The link stays a link, and both presets land in the target.
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (presetNamesIn (target), "Synced, Second");
    // A new list reads through the link: the factory preset plus the two saved ones.
    EXPECT_EQ (SoundSettings (*description (1).element()).presets.size(), 3u);

    // Made read-only (through the link): SAVE and DELETE fail and say why, and the file stays to the byte.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = bytesOf (target);
    // With the target mode 0444 a save fails with the read-only message, and the delete fails too.
    EXPECT_FALSE (s.saveNewUserPreset ("Refused", std::shared_ptr<juce::XmlElement> (xml (stateText ("r")))));
    EXPECT_EQ (s.userPresetFileProblem, "could not be written: the file or its folder is read-only");
    s.currentPresetIndex = 1;
    EXPECT_FALSE (s.deleteCurrentPreset());
    EXPECT_EQ (bytesOf (target), before);
    EXPECT_TRUE (file.isSymbolicLink());

    // Write permission is restored so the target and its folder can be removed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0644), 0);
    file.deleteFile();
    synced.deleteRecursively();
}

// What the framework wrote before is read as it read it, and a save that adds and then removes a preset leaves
// the file as the framework wrote it, to the byte.
TEST_F (PresetsTest, FilesWrittenBeforeAreReadAsBeforeAndKeptToTheByte)
{
    // The names cover XML special characters, multibyte UTF-8, a 200-character name, an empty
    // name, and a tab with a line break.
    const juce::StringArray names { "<b>&amp; \"quoted\" 'single' a > b",
                                    juce::CharPointer_UTF8 ("Acc\xc3\xa9nts \xc3\x9c \xe6\x97\xa5\xe6\x9c\xac"),
                                    juce::String::repeatedString ("Long", 50), "", "tab\tline\nbreak" };
    juce::String value = "<Presets>";
    for (int i = 0; i < names.size(); ++i)
    {
        juce::XmlElement preset ("Preset");
        preset.setAttribute ("name", names[i]);
        preset.addChildElement (xml (stateText (juce::String (i))).release());
        // Serialised on one line without a header, as the stored value is written here.
        value << preset.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    writePresetFile (value + "</Presets>");
    // The bytes as PropertiesFile wrote them.
    const auto before = bytesOf (presetFileOf (modelName));

    SoundSettings s (*description (1).element());
    ASSERT_EQ (s.presets.size(), 1u + (size_t) names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (s.presets[(size_t) i + 1]->name, names[i]);
        EXPECT_EQ (driveOf (*s.presets[(size_t) i + 1]), juce::String (i));
    }

    ASSERT_TRUE (s.saveNewUserPreset ("Passing", std::shared_ptr<juce::XmlElement> (xml (stateText ("p")))));
    EXPECT_NE (bytesOf (presetFileOf (modelName)), before);
    // The new preset is current after the save, so this deletes it. The file then returns to the
    // exact bytes it had, which shows that presets already there are written back unchanged.
    ASSERT_TRUE (s.deleteCurrentPreset());
    EXPECT_EQ (bytesOf (presetFileOf (modelName)), before);
}

TEST_F (PresetsTest, WhatTheFileHoldsBesideTheReadablePresetsStays)
{
    // Besides readable presets, the file holds a version attribute, a Setting element and a
    // childless Preset.
    writePresetFile ("<Presets version=\"7\"><Setting name=\"other\">" + stateText ("o") + "</Setting>"
                     "<Preset name=\"childless\"/><Preset name=\"kept\">" + stateText ("k") + "</Preset></Presets>");
    SoundSettings s (*description (1).element());
    // Only the factory preset and "kept" are listed.
    ASSERT_EQ (s.presets.size(), 2u);

    EXPECT_TRUE (s.saveNewUserPreset ("new", std::shared_ptr<juce::XmlElement> (xml (stateText ("n")))));
    s.currentPresetIndex = 1;
    EXPECT_TRUE (s.deleteCurrentPreset()); // "kept"

    juce::PropertiesFile file (SoundSettings::makeUserPresetFileOptions (modelName));
    const auto stored = juce::parseXML (file.getValue (SoundSettings::userPresetsKey));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("version"), "7");
    juce::StringArray children;
    for (auto* child : stored->getChildIterator())
        children.add (child->getTagName() + " " + child->getStringAttribute ("name"));
    // The version, Setting and childless Preset stay in place, "kept" is removed, and "new" is
    // added at the end.
    EXPECT_EQ (children.joinIntoString (", "), "Setting other, Preset childless, Preset new");
    ASSERT_EQ (s.presets.size(), 2u);
    EXPECT_EQ (s.presets[1]->name, "new");
}

// A whole file followed by what a write cut off by a crash (or an interrupted save of an older build) leaves, NUL
// bytes and white space, is read; so is an empty file, which holds nothing to lose. A save then writes every
// preset it held and the new one.
TEST_F (PresetsTest, AWholeFileWithATailAndAnEmptyFileAreReadAndSaved)
{
    const auto file = presetFileOf (modelName);
    const struct
    {
        const char* what;
        std::function<std::string (const std::string&)> change;
        const char* listed;
    } cases[] = {
        { "four NUL bytes after it", [] (const std::string& text) { return text + std::string (4, '\0'); }, "Keep A, Keep B, Keep C" },
        { "white space and NUL bytes after it",
          [] (const std::string& text) { return text + "\r\n \t" + std::string (4096, '\0') + "\n\n"; }, "Keep A, Keep B, Keep C" },
        { "an empty file", [] (const std::string&) { return std::string(); }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        writeKeepABC();
        const auto changed = c.change (bytesOf (file));
        // Writes the raw bytes of the case in place of the file.
        ASSERT_TRUE (FileSaving::replaceContents (file, changed.data(), changed.size()).succeeded());

        SoundSettings s (*description (1).element());
        juce::StringArray listed;
        // Index 0 is the factory preset; only the names read from the file are gathered.
        for (size_t i = 1; i < s.presets.size(); ++i)
            listed.add (s.presets[i]->name);
        EXPECT_EQ (listed.joinIntoString (", "), c.listed);
        EXPECT_TRUE (s.reloadUserPresets());
        EXPECT_EQ (s.userPresetFileProblem, "");

        logger().clear();
        EXPECT_TRUE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("m")))));
        EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
        // For example "Keep A, Keep B, Keep C, Mine", or just "Mine" for the empty file.
        EXPECT_EQ (presetNamesIn (file), (juce::String (c.listed).isEmpty() ? "" : juce::String (c.listed) + ", ") + "Mine");
    }
}

// A file this user may not read is not called damaged (a user may delete a good file for that): the cause is named.
TEST_F (PresetsTest, AFileTheUserMayNotReadIsSaidSoAndLeftAlone)
{
    const auto file = presetFileOf (modelName);
    writeKeepABC();
    const auto before = bytesOf (file);
    SoundSettings s (*description (1).element());
    // Mode 0 takes every permission from the file. The block below runs as an unprivileged user,
    // since a privileged process could read the file regardless.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    {
        const zarvo::test::ScopedUnprivilegedUser asAUser (file.getParentDirectory());
        EXPECT_FALSE (s.reloadUserPresets());
        EXPECT_EQ (s.userPresetFileProblem, "cannot be read (this user may not read it) and is left untouched");
        // The file is marked unreadable rather than damaged, and the save is refused with the same
        // problem.
        EXPECT_TRUE (s.userPresetFileUnreadable);
        EXPECT_FALSE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("m")))));
        EXPECT_EQ (s.userPresetFileProblem, "cannot be read (this user may not read it) and is left untouched");
    }
    // Restores read access so the bytes can be compared with those taken before chmod.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (bytesOf (file), before);
}

// A model without preset file options (an application name) has no preset file: it never takes the home folder,
// or a hidden folder in it, for one.
TEST_F (PresetsTest, AModelWithoutPresetFileOptionsHasNoPresetFile)
{
    // A default SoundSettings has no application name in its options, so fileOf gives an empty
    // File.
    SoundSettings s;
    ASSERT_TRUE (s.userPresetFileOptions.applicationName.isEmpty());
    EXPECT_EQ (UserPresetFile::fileOf (s.userPresetFileOptions), juce::File());
    EXPECT_TRUE (s.reloadUserPresets());
    EXPECT_TRUE (s.presets.empty());

    logger().clear();
    // The save fails with its own problem text and one warning, and is not marked unreadable. The
    // test home is still a folder afterwards.
    EXPECT_FALSE (s.saveNewUserPreset ("Mine", std::shared_ptr<juce::XmlElement> (xml (stateText ("m")))));
    EXPECT_EQ (s.userPresetFileProblem, "could not be written: the model has no preset file");
    EXPECT_FALSE (s.userPresetFileUnreadable);
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1);
    EXPECT_TRUE (zarvo::test::testHome().isDirectory());
}
