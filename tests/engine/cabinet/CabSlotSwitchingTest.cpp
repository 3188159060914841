#include "support/ProcessorFixture.h"
#include "support/WavFixtures.h"

#include "engine/cabinet/ImpulseResponseLookup.h"
#include "model/ZarvoConstants.h"

#include <cmath>

using namespace zarvo::test;

namespace
{
using Slot = CabMicSettingsModel::CabIdentifier;

// The whole processor at 48 kHz in 512-sample blocks, the effects off, playing a 110 Hz tone at -12 dBFS: the
// amplifier's distortion fills the spectrum, and the cabinet takes most of it away, so a moment of the
// amplifier heard without its cabinet stands far above the steady output, and a jump between two sounds
// stands out in the output's steepest step between neighbouring samples.
class CabSlotSwitchingTest : public ProcessorFixture
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        ASSERT_GE (model().cabs.size(), 2u) << "no built-in cabinet setup";
        prepare (rate, block);
        endMutes (*processor);
        setParameter (ZarvoIds::fx, 0.0f);
        setParameter (ZarvoIds::micsCrossfader, 0.0f);
        // Positions between two recorded ones, so that a microphone's sound is a blend of two responses.
        setParameter (ZarvoIds::mic1Position, 0.3f);
        setParameter (ZarvoIds::mic2Position, 0.65f);

        // Two user files cut from built-in responses of different cabinets, and one the checks refuse.
        userA = writeUserFile ("user-a.wav", *model().cabs[1]->mics[0], 2);
        userB = writeUserFile ("user-b.wav", *model().cabs[0]->mics[1], 0);
        refused = writeTempFile (makeWav (delta (480, 10), rate, 32), "refused-float.wav").getFullPathName();
        ASSERT_TRUE (userA.isNotEmpty() && userB.isNotEmpty());
    }

    CabMicSettingsModel& model() { return processor->cabMicSettingsModel; }
    DualMicrophoneProcessor& microphones() { return processor->engineChain.cabSimEngine.microphones; }

    static juce::String writeUserFile (const juce::String& name, const MicSetup& mic, int position)
    {
        int size = 0;
        const char* data = findEmbeddedImpulseResponse (mic.irFiles[(size_t) position], size);
        if (data == nullptr || size <= 0)
            return {};
        return writeTempFile (juce::MemoryBlock (data, (size_t) size), name).getFullPathName();
    }

    bool cabinetSettled()
    {
        for (int slot = 0; slot < 2; ++slot)
            if (microphones().isReadingUserFile (slot) || ! microphones().isSettled (slot))
                return false;
        return true;
    }

    // Plays the tone for at least `seconds`, then on until the cabinet has settled (at most four seconds
    // more), delivering the message thread's jobs between blocks as a host's message loop would.
    std::vector<float> play (double seconds)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const int minBlocks = (int) (seconds * rate / block);
        const int maxBlocks = minBlocks + (int) (4.0 * rate / block);
        int settledBlocks = 0;
        for (int b = 0; b < maxBlocks && (b < minBlocks || settledBlocks < minBlocks / 2); ++b)
        {
            for (int i = 0; i < block; ++i, ++sample)
            {
                const auto x = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (double) sample / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            pumpMessages (1);
            settledBlocks = cabinetSettled() ? settledBlocks + 1 : 0;
        }
        EXPECT_TRUE (cabinetSettled()) << "the cabinet did not settle";
        return out;
    }

    struct Level
    {
        float peak = 0.0f;
        float step = 0.0f; // the largest change between neighbouring samples
    };

    static Level levelOf (const std::vector<float>& x, size_t from, size_t to)
    {
        Level level;
        for (size_t i = juce::jmax<size_t> (from, 1); i < to; ++i)
        {
            level.peak = juce::jmax (level.peak, std::abs (x[i]));
            level.step = juce::jmax (level.step, std::abs (x[i] - x[i - 1]));
        }
        return level;
    }

    // The steady sound: the last 200 ms (22 periods of the tone).
    static Level steadyLevel (const std::vector<float>& x) { return levelOf (x, x.size() - (size_t) (0.2 * rate), x.size()); }

    // Applies the change while the tone plays and expects no sample, and no step between samples, more than
    // 1 dB above the larger of the steady sounds before and after it. Returns the steady sound after.
    void expectNoTransient (const std::string& what, const std::function<void()>& change)
    {
        SCOPED_TRACE (what);
        const auto before = steadyLevel (play (0.5));
        change();
        const auto during = play (0.8);
        const auto after = steadyLevel (during);
        const auto whole = levelOf (during, 0, during.size());

        const float margin = juce::Decibels::decibelsToGain (1.0f);
        EXPECT_LE (whole.peak, juce::jmax (before.peak, after.peak) * margin)
            << "peak " << juce::Decibels::gainToDecibels (whole.peak) << " dBFS against steady "
            << juce::Decibels::gainToDecibels (before.peak) << " and " << juce::Decibels::gainToDecibels (after.peak);
        EXPECT_LE (whole.step, juce::jmax (before.step, after.step) * margin)
            << "step " << whole.step << " against steady " << before.step << " and " << after.step;
        lastSteady = after;
    }

    // What restoring a saved state, or choosing a preset, does to the cabinet: the model reads the slots'
    // saved form, here the current one with the given slots' state and file changed. (A restored state also
    // sets the amplifier's model again, which mutes the amplifier for 200 ms and fades it in: that is the
    // amplifier's own change, heard with the same state restored, and not measured here.)
    void restoreSlots (std::initializer_list<std::pair<int, std::pair<int, juce::String>>> slots)
    {
        auto saved = model().writeUserCabSettings();
        for (auto* setting : saved->getChildWithTagNameIterator (CabMicSettingsModel::cabSettingTag))
            for (const auto& [slot, value] : slots)
                if (setting->getIntAttribute ("cabId") == slot)
                {
                    setting->setAttribute ("cabState", value.first);
                    setting->setAttribute ("userIRFile", value.second);
                }
        model().readUserCabSettings (saved.get());
    }

    juce::String userA, userB, refused;
    Level lastSteady;
    juce::int64 sample = 0;
};
} // namespace

// Every kind of change of a slot, one after another while the tone plays: each sound is kept until the next
// one is ready, then the two are crossfaded.
TEST_F (CabSlotSwitchingTest, CrossThreadEveryChangeOfASlotIsFreeOfTransients)
{
    play (0.3);
    expectNoTransient ("built-in to user file", [&] { model().setUserIrFile (Slot::cab1, userA); });
    expectNoTransient ("user file to another, from a saved state", [&] { restoreSlots ({ { 0, { 1, userB } } }); });
    expectNoTransient ("user file to bypass", [&] { model().setBypassed (Slot::cab1); });
    expectNoTransient ("bypass to user file", [&] { model().selectUserIr (Slot::cab1); });
    expectNoTransient ("user file to built-in", [&] { model().setCabIndex (Slot::cab1, 1); });
    expectNoTransient ("microphone change", [&] { model().setCurrentMicIndex (Slot::cab1, 1); });
    expectNoTransient ("built-in to bypass", [&] { model().setBypassed (Slot::cab1); });
    expectNoTransient ("bypass to built-in", [&] { model().setCabIndex (Slot::cab1, 0); });
    expectNoTransient ("built-in to a refused file", [&] { model().setUserIrFile (Slot::cab1, refused); });
    expectNoTransient ("refused file to user file", [&] { model().setUserIrFile (Slot::cab1, userA); });
    expectNoTransient ("user file to a refused file", [&] { model().setUserIrFile (Slot::cab1, refused); });
    expectNoTransient ("refused file to user file, from a saved state", [&] { restoreSlots ({ { 0, { 1, userB } } }); });
    expectNoTransient ("user file to built-in by a microphone change", [&] { model().setCurrentMicIndex (Slot::cab1, 0); });
}

// Both slots heard together, both changed at once by a saved state's cabinet settings, there and back.
TEST_F (CabSlotSwitchingTest, CrossThreadBothSlotsChangedAtOnceAreFreeOfTransients)
{
    setParameter (ZarvoIds::micsCrossfader, 0.5f);
    play (0.3);
    expectNoTransient ("both built-in to user files", [&] { restoreSlots ({ { 0, { 1, userA } }, { 1, { 1, userB } } }); });
    expectNoTransient ("both user files to built-in", [&] { restoreSlots ({ { 0, { 0, {} } }, { 1, { 0, {} } } }); });
    expectNoTransient ("both built-in to bypass", [&] { restoreSlots ({ { 0, { 2, {} } }, { 1, { 2, {} } } }); });
    expectNoTransient ("both bypass to user files", [&] { restoreSlots ({ { 0, { 1, userB } }, { 1, { 1, userA } } }); });
}

