// The voicing targets, held on the synthesised guitar (the tests do not depend on the recorded reference
// outside the repository): every factory preset plays at one loudness with its true peak below the ceiling,
// the clean model stays clean and the high-gain models distort at their usual settings, and the drive knob
// does not make the level jump.

#include "OfflineRender.h"
#include "ReferenceGuitar.h"
#include "VoicingTable.h"

#include <gtest/gtest.h>

using namespace zarvo::render;

namespace
{
constexpr int numberOfModels = 4;
constexpr int cleanModel = 0;
constexpr int highGainModels[] = { 2, 3 };

const MonoSignal& guitar()
{
    static const MonoSignal signal { synthesiseGuitar (GuitarPhrase::full, 48000.0), 48000.0 };
    return signal;
}

const MonoSignal& shortGuitar()
{
    static const MonoSignal signal { synthesiseGuitar (GuitarPhrase::excerpt, 48000.0), 48000.0 };
    return signal;
}

class VoicingTargetsTest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST (VoicingModelsTest, FourModelsEachWithFactoryPresets)
{
    const auto models = listModels();
    ASSERT_EQ ((int) models.size(), numberOfModels);
    for (const auto& m : models)
        EXPECT_GE (m.factoryPresets.size(), 6) << m.name;
}

TEST_P (VoicingTargetsTest, EveryFactoryPresetPlaysAtTheTargetLoudnessWithoutClipping)
{
    const int model = GetParam();
    const auto models = listModels();
    ASSERT_LT (model, (int) models.size());
    const auto& input = guitar();
    for (int preset = 0; preset < models[(size_t) model].factoryPresets.size(); ++preset)
    {
        SCOPED_TRACE (models[(size_t) model].name + " / " + models[(size_t) model].factoryPresets[preset]);
        RenderChoice choice;
        choice.model = model;
        choice.preset = preset;
        const auto result = renderOffline (input, choice);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const auto loudness = measureLoudness (result.output, input.sampleRate);
        EXPECT_NEAR (loudness.integratedLufs, targets::presetLoudnessLufs, targets::presetLoudnessToleranceLu);
        EXPECT_LT (loudness.truePeakDb, targets::presetTruePeakCeilingDb);
    }
}

TEST_P (VoicingTargetsTest, DriveSweepHoldsTheLevelAtAFixedMaster)
{
    const int model = GetParam();
    double lowest = 1000.0, highest = -1000.0;
    for (const double drive : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        const auto result = renderOffline (shortGuitar(), neutralChoice (model, drive));
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const double rms = measureLevels (result.output).rmsDb;
        lowest = std::min (lowest, rms);
        highest = std::max (highest, rms);
    }
    EXPECT_LE (highest - lowest, targets::driveSweepSpreadDb);
}

TEST_P (VoicingTargetsTest, DistortionFollowsTheModelsCharacter)
{
    const int model = GetParam();
    if (model == cleanModel)
        EXPECT_LT (measureThd (neutralChoice (model, 0.3, 0.5, false)), targets::cleanThdLimitPercent);
    for (const int highGain : highGainModels)
        if (model == highGain)
            EXPECT_GT (measureThd (neutralChoice (model, 0.7, 0.5, false)), targets::highGainThdFloorPercent);

    // Every model distorts more at full drive than with the drive off.
    EXPECT_GT (measureThd (neutralChoice (model, 1.0, 0.5, false)), measureThd (neutralChoice (model, 0.0, 0.5, false)));
}

INSTANTIATE_TEST_SUITE_P (Models, VoicingTargetsTest, ::testing::Range (0, numberOfModels));
