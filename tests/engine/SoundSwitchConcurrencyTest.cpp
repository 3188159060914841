// A player and a host change the sound while an audio thread plays: pedals and the effects switch thrown, presets,
// models and states changed on the message thread, a mapped controller arriving with the audio. Each change of
// sound holds what the audio side hears until the amplifier has faded out; whatever the order in which the two
// threads meet, the output stays finite and, once the audio has run past the last designed mute, the audio side
// hears every parameter as it stands.

#include "support/AudioLoop.h"
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

#include <random>

using namespace zarvo::test;
using SoundSwitchConcurrencyTest = ProcessorFixture;

TEST_F (SoundSwitchConcurrencyTest, CrossThreadSwitchesAndChangesOfSoundWhileAudioRuns)
{
    constexpr int block = 256;
    prepare (48000.0, block);
    processor->midiState.midiMappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::drive), 7, 0);

    juce::MemoryBlock firstState, otherState;
    processor->getStateInformation (firstState);
    processor->runProgramChange (23);
    processor->getStateInformation (otherState);

    std::atomic<int> notFinite { 0 };
    std::mt19937 audioRng (5);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int controller = 0;
    AudioLoop audio ([&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, noise (audioRng));
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, (controller += 11) % 128), block / 2);
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    ++notFinite;
    });

    const char* const switches[] = { ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::odOn, ZarvoIds::chorusOn,
                                     ZarvoIds::dlyOn, ZarvoIds::reverbOn, ZarvoIds::cabOn, ZarvoIds::fx };
    std::mt19937 rng (9);
    for (int step = 0; step < 150; ++step)
    {
        switch (rng() % 6)
        {
            case 0: processor->runProgramChange ((int) (rng() % 40)); break;
            case 1:
                if (auto model = processor->getCurrentSoundSettings(); model != nullptr && ! model->presets.empty())
                {
                    model->currentPresetIndex = (int) (rng() % model->presets.size());
                    processor->presetChanged();
                }
                break;
            case 2:
            {
                const auto& state = rng() % 2 == 0 ? firstState : otherState;
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            default:
            {
                const auto* id = switches[rng() % std::size (switches)];
                setParameter (id, processor->parameterTree.getRawParameterValue (id)->load() > 0.5f ? 0.0f : 1.0f);
                break;
            }
        }
        pumpMessages (2);
        audio.waitForBlocks (1);
    }

    // Past the hold and the designed mute of the last change (300 ms of audio).
    audio.waitForBlocks (60);
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The controller keeps moving the drive; every other parameter stands still.
            if (ranged->paramID == ZarvoIds::drive)
                continue;
            EXPECT_EQ (processor->audioParameterValues.get (ranged->paramID)->load(),
                       processor->parameterTree.getRawParameterValue (ranged->paramID)->load())
                << ranged->paramID;
        }
    EXPECT_FALSE (processor->audioParameterValues.isHeld());

    EXPECT_GE (audio.stop(), 150 + 60);
    EXPECT_EQ (notFinite.load(), 0);
}
