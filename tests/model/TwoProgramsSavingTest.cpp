// Two programs saving user presets to one model's preset file at the same time (two hosts, or a host and the
// standalone application): each runs in a process of its own, both start their saves at moments the test
// chooses, and every preset either of them saved must be in the file afterwards.

#include "engine/ZarvoAudioProcessor.h"
#include "model/SoundSettings.h"
#include "model/UserPresetFile.h"
#include "support/ChildScenario.h"
#include "support/DescriptionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
using namespace zarvo::test;

constexpr int presetsInFile = 100;
constexpr int savesPerProgram = 12;
constexpr int pauseBetweenSavesMs = 20;
constexpr const char* scenarioName = "save-presets-beside-another-program";
constexpr const char* savedLinePrefix = "saved ";

juce::String presetName (const juce::String& program, int number) { return program + " " + juce::String (number); }

// The child: builds the model on the shared preset file, waits for its start, saves its presets one after
// the other and says how each went, as "saved <name>: ok|failed <milliseconds>".
int savePresetsBesideAnotherProgram()
{
    const auto arguments = scenarioArguments();
    if (arguments.size() != 2)
        return 3;
    const auto& modelName = arguments[0];
    const auto& program = arguments[1];

    SoundSettings model (*DescriptionFixture::named (modelName).element());
    const auto userPresets = std::count_if (model.presets.begin(), model.presets.end(),
                                            [] (const auto& preset) { return preset != nullptr && preset->isUserPreset; });
    std::cout << "listed " << userPresets << " user presets" << std::endl;
    if (userPresets == 0)
        return 4;
    const auto sound = model.presets.back()->state;

    if (! waitForStartSignal())
        return 5;

    for (int number = 1; number <= savesPerProgram; ++number)
    {
        auto state = std::make_shared<juce::XmlElement> (*sound);
        state->setAttribute ("savedBy", program);
        const auto started = std::chrono::steady_clock::now();
        const bool saved = model.saveNewUserPreset (presetName (program, number), state);
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        std::cout << savedLinePrefix << presetName (program, number) << ": " << (saved ? "ok" : "failed") << " "
                  << juce::String (took, 1) << std::endl;

        // A moment between two saves, as between two presses of SAVE. The framework's inter-process lock is
        // taken by trying again every 10 ms, so a program that saves again at once nearly always gets it back
        // before the other tries: all of one program's saves came first, and the other's first save waited
        // through all twelve (1.4 s under the address sanitizer, near the lock's 5 s limit in slower builds).
        // With the moment the two take turns, save by save.
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseBetweenSavesMs));
    }
    return 0;
}

const ScenarioRegistration savingBesideAnother (scenarioName, savePresetsBesideAnotherProgram);

// The sound of a fresh processor as SAVE stores it: its parameters and its cabinet and microphone choices.
std::unique_ptr<juce::XmlElement> soundOfAProcessor()
{
    ZarvoAudioProcessor processor;
    auto state = processor.parameterTree.copyState().createXml();
    state->addChildElement (processor.cabMicSettingsModel.writeUserCabSettings().release());
    return state;
}

// What one program said of its saves: the names it saved and each save's time, the ones that failed apart.
struct SavesReported
{
    juce::StringArray saved, failed;
    std::vector<double> milliseconds;
};

SavesReported savesIn (const juce::String& output)
{
    SavesReported reported;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (! line.startsWith (savedLinePrefix))
            continue;
        const auto rest = line.fromFirstOccurrenceOf (savedLinePrefix, false, false);
        const auto name = rest.upToLastOccurrenceOf (": ", false, false);
        const auto outcome = rest.fromLastOccurrenceOf (": ", false, false);
        (outcome.startsWith ("ok ") ? reported.saved : reported.failed).add (name);
        reported.milliseconds.push_back (outcome.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());
    }
    return reported;
}

class TwoProgramsSaving : public ::testing::TestWithParam<int>
{
};
} // namespace

// Started 0 to 80 ms apart, each program's twelve saves all land: the 100 presets that were there and the 24 new
// ones, each once, and every save said it worked. Twelve saves to a file of 100 presets take each program
// longer than the widest gap, so the saves of the two always meet.
TEST_P (TwoProgramsSaving, BothProgramsPresetsAreAllInTheFile)
{
    const int apartMs = GetParam();
    const auto modelName = "Shared " + juce::String (apartMs) + " ms";
    const auto options = SoundSettings::makeUserPresetFileOptions (modelName);
    const auto file = options.getDefaultFile();
    file.deleteFile();

    juce::StringArray expected;
    {
        const auto sound = soundOfAProcessor();
        UserPresetFile existing (options);
        ASSERT_TRUE (existing.isReadable());
        for (int i = 0; i < presetsInFile; ++i)
        {
            PresetSetting preset;
            preset.name = "Stored " + juce::String (i);
            preset.state = std::make_shared<juce::XmlElement> (*sound);
            preset.state->setAttribute ("storedAs", i);
            existing.append (preset);
            expected.add (preset.name);
        }
        ASSERT_TRUE (existing.write().succeeded());
    }

    const juce::StringArray programs { "First program", "Second program" };
    ScenarioChild first (scenarioName, { modelName, programs[0] });
    ScenarioChild second (scenarioName, { modelName, programs[1] });
    ASSERT_TRUE (first.waitUntilReadyToStart (60000)) << first.finish (1).output;
    ASSERT_TRUE (second.waitUntilReadyToStart (60000)) << second.finish (1).output;
    first.start();
    std::this_thread::sleep_for (std::chrono::milliseconds (apartMs));
    second.start();

    const ScenarioRun runs[] = { first.finish (120), second.finish (120) };
    std::vector<double> times;
    for (int p = 0; p < 2; ++p)
    {
        const auto& run = runs[p];
        SCOPED_TRACE (programs[p]);
        ASSERT_TRUE (run.ended) << run.output;
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("listed " + juce::String (presetsInFile) + " user presets")) << run.output;

        const auto reported = savesIn (run.output);
        juce::StringArray names;
        for (int number = 1; number <= savesPerProgram; ++number)
            names.add (presetName (programs[p], number));
        EXPECT_EQ (reported.saved.joinIntoString (", "), names.joinIntoString (", ")) << run.output;
        EXPECT_EQ (reported.failed.joinIntoString (", "), "") << run.output;
        expected.addArray (names);
        times.insert (times.end(), reported.milliseconds.begin(), reported.milliseconds.end());
    }

    const UserPresetFile written (options);
    ASSERT_TRUE (written.isReadable());
    juce::StringArray inFile;
    for (const auto& preset : written.readPresets())
        inFile.add (preset->name);
    EXPECT_EQ (inFile.size(), presetsInFile + 2 * savesPerProgram);

    // Every name once; the two programs' saves interleave in whatever order the lock gave them, after the
    // presets that were there.
    juce::StringArray missing;
    for (const auto& name : expected)
        if (inFile.indexOf (name) < 0)
            missing.add (name);
    EXPECT_EQ (missing.joinIntoString (", "), "") << missing.size() << " presets lost";
    auto unique = inFile;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), inFile.size()) << "a preset is in the file twice";
    auto leading = inFile, stored = expected;
    leading.removeRange (presetsInFile, leading.size());
    stored.removeRange (presetsInFile, stored.size());
    EXPECT_EQ (leading.joinIntoString (", "), stored.joinIntoString (", ")) << "the presets that were there keep their places";

    std::sort (times.begin(), times.end());
    if (! times.empty())
        std::cout << "a save took " << juce::String (times.front(), 1) << " ms at the least, " << juce::String (times[times.size() / 2], 1)
                  << " ms in the median, " << juce::String (times.back(), 1) << " ms at the most (" << juce::String (file.getSize())
                  << " bytes in the file at the end)" << std::endl;
    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (StartedApart, TwoProgramsSaving, ::testing::Values (0, 10, 20, 40, 80),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::to_string (info.param) + "ms"; });
