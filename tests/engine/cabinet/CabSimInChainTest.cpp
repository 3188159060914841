/*
 * Checks how the processor's own cabinet stage sits in its chain: its level against the cabinet
 * switched off, whether model and preset changes hand their output range to it, and whether its
 * gesture flag reacts to the right parameter. The first test builds a fresh processor for each
 * pass, so the cabinet-off and cabinet-on runs start from the same state. The other two use the
 * fixture's processor and call the processor's change handlers directly.
 */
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
// slots bypassed the road comes out 6 dB (-6 dB bypass, +12 dB microphone gain) above the same road with the
// cabinet off, at every host rate.
TEST_F (CabSimInChainTest, BypassedSlotsOnTheRoadAddSixDecibels)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Half a second of tone at each rate, for example 22050 samples at 44.1 kHz.
        std::vector<float> input ((size_t) rate / 2);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / rate);

        std::vector<float> outputs[2];
        for (int cabOn = 0; cabOn < 2; ++cabOn)
        {
            // A new processor each pass keeps the first run's state from carrying into the second.
            processor = std::make_unique<ZarvoAudioProcessor>();
            processor->cabMicSettingsModel.setBypassed (Slot::cab1);
            processor->cabMicSettingsModel.setBypassed (Slot::cab2);
            pumpMessages (20);
            prepare (rate, 441);
            setParameter (ZarvoIds::fx, 0.0f); // chorus, delay and reverb would blur the comparison
            setParameter (ZarvoIds::cabOn, (float) cabOn);
            outputs[cabOn] = run (input, 441);
        }

        double sumOff = 0.0, sumOn = 0.0;
        // Only the second half is compared, after the onset has passed.
        for (size_t i = input.size() / 2; i < input.size(); ++i)
        {
            // 1.9952623 is 10^(6/20), so every sample must be the cabinet-off sample raised by 6
            // dB.
            ASSERT_NEAR (outputs[1][i], 1.9952623f * outputs[0][i], 1e-4f) << i;
            sumOff += (double) outputs[0][i] * outputs[0][i];
            sumOn += (double) outputs[1][i] * outputs[1][i];
        }
        // A near-silent cabinet-off run would make the ratio below meaningless.
        ASSERT_GT (sumOff, 1e-3);
        // Squared sample gains of 1.995 give an energy ratio of about 3.98, which is 6.0 dB.
        EXPECT_NEAR (10.0 * std::log10 (sumOn / sumOff), 6.0, 0.01);
    }
}

TEST_F (CabSimInChainTest, ModelAndPresetChangesHandTheOutputRangeToTheCabinet)
{
    auto& engine = processor->engineChain.cabSimEngine;
    EXPECT_EQ (engine.getSoundSettings(), processor->getCurrentSoundSettings());

    auto model = std::make_shared<SoundSettings>();
    model->maxMinSettings[1] = { -3.0f, 9.0f };
    processor->ampModelList.amps.push_back (model);
    // Making the new model current is what lets settingChanged hand its range to the cabinet.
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
    // The range is changed after the model is handed over, so only presetChanged can pass on -6 to
    // 6.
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
    // The first cabinet must watch the first microphone's position parameter, or the checks below
    // mean nothing.
    ASSERT_EQ (cabSim.positionParameterIndex, position);

    // A gesture on the second microphone's position must leave this cabinet's flag untouched.
    cabSim.audioProcessorParameterChangeGestureBegin (processor.get(), other);
    EXPECT_FALSE (cabSim.gestureActive.load());
    cabSim.audioProcessorParameterChangeGestureBegin (processor.get(), position);
    EXPECT_TRUE (cabSim.gestureActive.load());
    cabSim.audioProcessorParameterChangeGestureEnd (processor.get(), position);
    EXPECT_FALSE (cabSim.gestureActive.load());
}
