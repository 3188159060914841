#include "support/ProcessorFixture.h"

#include "model/PresetSetting.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
using CabSimInChainTest = ProcessorFixture;
using Slot = CabMicSettingsModel::CabIdentifier;
} // namespace

// The processor's own cabinet follows the processor's cabinet model and runs on the 48 kHz road: with both
// slots bypassed a steady input comes out 6 dB up (-6 dB bypass, +12 dB microphone gain) times the output
// level, at every host rate.
TEST_F (CabSimInChainTest, BypassedSlotsOnTheRoadGiveSixDecibelsTimesTheOutputLevel)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        processor = std::make_unique<ZarvoAudioProcessor>();
        processor->cabMicSettingsModel.setBypassed (Slot::cab1);
        processor->cabMicSettingsModel.setBypassed (Slot::cab2);
        pumpMessages (20);
        prepare (rate, 441);
        const float outputLevel = neutralChainGain();
        setParameter (ZarvoIds::cabOn, 1.0f);

        const auto out = run (std::vector<float> ((size_t) rate, 0.1f), 441);
        EXPECT_NEAR (out.back(), 0.1f * 1.9952623f * outputLevel, 1e-4f);

        setParameter (ZarvoIds::cabOn, 0.0f);
        const auto off = run (std::vector<float> (4410, 0.1f), 441);
        EXPECT_NEAR (off.back(), 0.1f * outputLevel, 1e-4f);
    }
}

TEST_F (CabSimInChainTest, ModelAndPresetChangesHandTheOutputRangeToTheCabinet)
{
    auto& engine = processor->engineChain.cabSimEngine;
    EXPECT_EQ (engine.getSoundSettings(), processor->getCurrentSoundSettings());

    auto model = std::make_shared<SoundSettings>();
    model->maxMinSettings[1] = { -3.0f, 9.0f };
    processor->ampModelList.amps.push_back (model);
    processor->ampModelList.currentAmpIndex = (int) processor->ampModelList.amps.size() - 1;

    processor->settingChanged();
    EXPECT_EQ (engine.getSoundSettings(), model);
    EXPECT_EQ (engine.outputGain.getRange().minDb, -3.0f);
    EXPECT_EQ (engine.outputGain.getRange().maxDb, 9.0f);

    // A valid preset whose state leaves every parameter as it is.
    auto preset = std::make_shared<PresetSetting>();
    preset->name = "Same";
    preset->state = std::make_shared<juce::XmlElement> (ZarvoIds::stateType);
    model->presets.push_back (preset);
    model->currentPresetIndex = 0;
    model->maxMinSettings[1] = { -6.0f, 6.0f };
    processor->presetChanged();
    EXPECT_EQ (engine.outputGain.getRange().minDb, -6.0f);
    EXPECT_EQ (engine.outputGain.getRange().maxDb, 6.0f);
}

TEST_F (CabSimInChainTest, GestureFlagFollowsOnlyThePositionParameter)
{
    auto& cabSim = processor->engineChain.cabSimEngine.microphones.cabSims[0];
    const int position = processor->parameterTree.getParameter (ZarvoIds::mic1Position)->getParameterIndex();
    const int other = processor->parameterTree.getParameter (ZarvoIds::mic2Position)->getParameterIndex();
    ASSERT_EQ (cabSim.positionParameterIndex, position);

    cabSim.audioProcessorParameterChangeGestureBegin (processor.get(), other);
    EXPECT_FALSE (cabSim.gestureActive.load());
    cabSim.audioProcessorParameterChangeGestureBegin (processor.get(), position);
    EXPECT_TRUE (cabSim.gestureActive.load());
    cabSim.audioProcessorParameterChangeGestureEnd (processor.get(), position);
    EXPECT_FALSE (cabSim.gestureActive.load());
}
