/*
 * Tests the built-in data as embedded: the amp list, the descriptions it names, the cabinet setup,
 * and a processor built from all of them. ampListFileNames reads the list straight from the
 * embedded table, so the reader's models can be checked against the list entry by entry. Every
 * test except the one on the list's names needs the descriptions themselves. Those tests skip
 * themselves through SKIP_UNTIL_THE_DOCUMENTS_LAND while the table lacks any of them.
 */
#include "model/BuiltInModels.h"
#include "model/EmbeddedResources.h"
#include "model/XmlReading.h"
#include "support/ProcessorFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using zarvo::test::logger;

namespace
{
juce::StringArray ampListFileNames()
{
    juce::StringArray names;
    // A list that does not parse gives an empty array; an Amp entry without a fileName adds an
    // empty string.
    if (const auto list = juce::parseXML (juce::String::createStringFromData (BinaryData::amps_xml, BinaryData::amps_xmlSize)))
        for (const auto* amp : XmlReading::childElements (*list))
            if (XmlReading::hasTagExactly (*amp, "Amp"))
                names.add (amp->getStringAttribute ("fileName"));
    return names;
}

// The documents arrive with the audio data; until then there is nothing built in to read.
bool builtInDocumentsLanded()
{
    // The size out-parameter is not used; only whether each resource is found matters.
    int size = 0;
    if (BinaryData::getNamedResource ("CabSimSetup_zvmx", size) == nullptr)
        return false;
    // Every name in the list must resolve through getResourceForUrl, so a single absent
    // description skips the dependent tests.
    for (auto name : ampListFileNames())
        if (getResourceForUrl (name, size) == nullptr)
            return false;
    return true;
}

// The macro expands to an unbraced if statement, so it belongs alone at the top of a test body;
// GTEST_SKIP returns from the test.
#define SKIP_UNTIL_THE_DOCUMENTS_LAND()                                              \
    if (! builtInDocumentsLanded())                                                  \
        GTEST_SKIP() << "the built-in descriptions are not in the table yet";
} // namespace

TEST (BuiltInModelsTest, TheAmpListNamesFourDescriptions)
{
    EXPECT_EQ (ampListFileNames(), (juce::StringArray { "Zarvo-Tarnu-6120-Vemlo.zvmx", "Zarvo-Tarnu-6262-Vemlo-20.zvmx",
                                                        "Zarvo-Tarnu-Korvan-Vemlo-20.zvmx", "Zarvo-Tarnu-Drov-Vemlo-20.zvmx" }));
}

TEST (BuiltInModelsTest, FourModelsInListOrderWithUniqueNames)
{
    SKIP_UNTIL_THE_DOCUMENTS_LAND();

    logger().clear();
    const auto models = readBuiltInAmpModels();
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0) << logger().lines().joinIntoString ("\n");

    const auto files = ampListFileNames();
    // The assertion ends the test before the loop indexes models by the list's positions.
    ASSERT_EQ (models.size(), 4u);
    juce::StringArray names;
    for (int i = 0; i < files.size(); ++i)
    {
        const auto description = readBuiltInDescription (files[i]);
        ASSERT_NE (description, nullptr) << files[i];
        // An empty result means the description has every required element.
        EXPECT_EQ (SoundSettings::findMissingRequiredElement (*description), "") << files[i];
        EXPECT_EQ (models[(size_t) i]->name, description->getStringAttribute ("name")) << files[i];
        names.add (models[(size_t) i]->name);
    }

    // Two models of one name would share one user preset file.
    auto distinct = names;
    // removeDuplicates (false) compares case-sensitively, so names differing only in case count as
    // distinct.
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), names.size()) << names.joinIntoString (", ");
    EXPECT_FALSE (names.contains ("Unknown"));
    for (const auto& model : models)
    {
        EXPECT_FALSE (model->presets.empty()) << model->name;
        // Each model's user preset file lives in a folder named after the application.
        EXPECT_EQ (model->userPresetFileOptions.getDefaultFile().getParentDirectory().getFileName(), "Zarvo - Tarnu");
        for (const auto& preset : model->presets)
        {
            // Every built-in preset's state has the root tag ZarvoV2021.1 and is not marked as a
            // user preset.
            EXPECT_EQ (preset->state->getTagName(), "ZarvoV2021.1") << model->name << " " << preset->name;
            EXPECT_FALSE (preset->isUserPreset);
        }
    }
}

TEST (BuiltInModelsTest, TheCabinetSetupReadsWhole)
{
    SKIP_UNTIL_THE_DOCUMENTS_LAND();

    const auto setup = readBuiltInCabSetup();
    ASSERT_NE (setup, nullptr);
    // The model reads from the setup's pointer while setup keeps ownership; both are locals of
    // this test.
    const CabMicSettingsModel model (setup.get());

    const auto cabElements = XmlReading::childElements (*setup);
    ASSERT_GT (model.getNumCabs(), 0);
    // There is one cabinet per child element of the setup, in the same order, as the name
    // comparison below relies on.
    ASSERT_EQ ((size_t) model.getNumCabs(), cabElements.size());
    for (size_t c = 0; c < cabElements.size(); ++c)
    {
        const auto& cab = *model.cabs[c];
        EXPECT_EQ (cab.name, cabElements[c]->getStringAttribute ("name"));
        EXPECT_FALSE (cab.name.isEmpty());
        // Each cabinet has one mic per child element of its setup element.
        EXPECT_EQ (cab.mics.size(), XmlReading::childElements (*cabElements[c]).size()) << cab.name;
        for (const auto& mic : cab.mics)
        {
            EXPECT_FALSE (mic->name.isEmpty()) << cab.name;
            EXPECT_FALSE (mic->gfxPrefix.isEmpty()) << cab.name << " " << mic->name;
            for (const auto& irFile : mic->irFiles)
                EXPECT_FALSE (irFile.isEmpty()) << cab.name << " " << mic->name;
        }
    }
}

using BuiltInProcessorTest = zarvo::test::ProcessorFixture;

TEST_F (BuiltInProcessorTest, TheProcessorReadsTheBuiltInData)
{
    SKIP_UNTIL_THE_DOCUMENTS_LAND();

    // Constructed by the fixture, with the logger cleared just before.
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0) << logger().lines().joinIntoString ("\n");

    const auto& amps = processor->ampModelList.amps;
    ASSERT_EQ (amps.size(), 4u);
    // A freshly built processor selects the first amp and has not restored any saved state.
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 0);
    EXPECT_FALSE (processor->ampModelList.stateRestored);
    EXPECT_EQ (processor->getCurrentSoundSettings(), amps[0]);

    const auto expected = readBuiltInAmpModels();
    for (size_t i = 0; i < amps.size(); ++i)
        EXPECT_EQ (amps[i]->name, expected[i]->name);

    const auto setup = readBuiltInCabSetup();
    EXPECT_EQ ((size_t) processor->cabMicSettingsModel.getNumCabs(), XmlReading::childElements (*setup).size());
    // After construction, both cabinet slots have a current mic.
    for (auto cab : { CabMicSettingsModel::cab1, CabMicSettingsModel::cab2 })
        EXPECT_NE (processor->cabMicSettingsModel.getCurrentMic (cab), nullptr);
}
