/*
 * Exercises `CabSimEngine` while cabinet settings change. One test counts allocations and frees
 * made inside `process` over twelve rounds of model and parameter changes. Two others run
 * processing on a second thread through `AudioLoop` while the test thread makes random changes and
 * pumps messages: first on the fixture's engine, then on the whole processor with its built-in
 * cabinets. Both count samples that are not finite. Each step waits for at least one audio block,
 * so changes and processing interleave.
 */
#include "engine/cabinet/CabinetFixture.h"
#include "support/AllocationCounter.h"
#include "support/AudioLoop.h"

#include <random>
#include <thread>

using namespace zarvo::test;

namespace
{
using CabSimConcurrencyTest = CabinetFixture;
using Slot = CabMicSettingsModel::CabIdentifier;

// Fills channel 0 only, drawing from the caller's generator so that successive blocks continue one
// noise sequence.
void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, noise (rng));
}
} // namespace

// The audio thread's part of every kind of change (built-in responses, a user file, pairs of positions
// coming and going) neither allocates nor frees.
TEST_F (CabSimConcurrencyTest, CrossThreadProcessingWithChangesPendingNeitherAllocatesNorFrees)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // A 44.1 kHz, 16-bit user file, so one round also brings in a file response.
    const auto user = writeTempFile (makeWav (delta (2000, 100), 44100.0, 16), "alloc-user.wav");
    std::mt19937 rng (7);
    juce::AudioBuffer<float> buffer (1, 512);
    long allocations = 0, frees = 0;

    for (int round = 0; round < 12; ++round)
    {
        // The round picks the change: microphone 1 on rounds 0 and 8, 0 on round 4; the user file
        // on odd-by-4 rounds; cabinet 1 on rounds 2 and 10, 0 on round 6; otherwise bypass.
        switch (round % 4)
        {
            case 0: model->setCurrentMicIndex (Slot::cab1, round % 8 == 0 ? 1 : 0); break;
            case 1: model->setUserIrFile (Slot::cab2, user.getFullPathName()); break;
            case 2: model->setCabIndex (Slot::cab2, round % 8 == 2 ? 1 : 0); break;
            default: model->setBypassed (Slot::cab1); break;
        }
        // Model notifications are delivered before the blocks run, so the engine has the change
        // pending while it is counted.
        pumpMessages (5);
        // Position 1 cycles through 0, 0.25, 0.5, 0.75 and 1, position 2 through 1, 0.5 and 0, and
        // the crossfader alternates 0 and 1, so pairs of positions come and go.
        setParameter (ZarvoIds::mic1Position, (float) (round % 5) / 4.0f);
        setParameter (ZarvoIds::mic2Position, 1.0f - (float) (round % 3) / 2.0f);
        setParameter (ZarvoIds::micsCrossfader, (float) (round % 2));

        for (int b = 0; b < 8; ++b)
        {
            fillNoise (buffer, rng);
            // The counter is armed only around `process`, so the noise fill and the totals are not
            // counted.
            AllocationCounter::arm();
            engine->process (buffer);
            AllocationCounter::disarm();
            allocations += AllocationCounter::allocations();
            frees += AllocationCounter::frees();
            juce::Thread::sleep (1);
        }
    }
    // Totals over all 96 blocks.
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

// The message thread changes cabinets, microphones, user files and bypass while another thread processes.
// Nothing may crash, hang or produce a sample that is not a number; run under ThreadSanitizer this also
// checks the hand-over for data races.
TEST_F (CabSimConcurrencyTest, CrossThreadMessageThreadChangesWhileAudioRuns)
{
    const auto good = writeTempFile (makeWav (delta (3000, 50), 96000.0, 24), "stress-good.wav");
    // The second file is at 88.2 kHz, a rate the engine refuses, so the loop also takes the
    // refusal path.
    const auto bad = writeTempFile (makeWav (delta (300, 5), 88200.0, 16), "stress-bad.wav");

    // Atomic because the audio thread increments it while the test thread reads it at the end.
    std::atomic<long> notFinite { 0 };
    std::mt19937 audioRng (11);
    juce::AudioBuffer<float> buffer (1, 512);
    AudioLoop audio ([&]
    {
        fillNoise (buffer, audioRng);
        engine->process (buffer);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                ++notFinite;
    });

    std::mt19937 rng (3);
    // The values the engine reads (the processor's audio-side copies of the parameters).
    auto& values = processor->audioParameterValues;
    auto* position1 = values.get (ZarvoIds::mic1Position);
    auto* position2 = values.get (ZarvoIds::mic2Position);
    auto* crossfader = values.get (ZarvoIds::micsCrossfader);
    auto* cabOn = values.get (ZarvoIds::cabOn);

    for (int step = 0; step < 400; ++step)
    {
        const auto slot = (Slot) (int) (rng() % 2);
        // Seven kinds of change; the last turns the cabinet off in about one step of five.
        switch (rng() % 7)
        {
            case 0: model->setCabIndex (slot, (int) (rng() % 2)); break;
            case 1: model->setCurrentMicIndex (slot, (int) (rng() % 2)); break;
            case 2: model->setUserIrFile (slot, good.getFullPathName()); break;
            case 3: model->setUserIrFile (slot, bad.getFullPathName()); break;
            case 4: model->setBypassed (slot); break;
            case 5: model->selectUserIr (slot); break;
            default: cabOn->store (rng() % 5 == 0 ? 0.0f : 1.0f); break;
        }
        position1->store ((float) (rng() % 101) / 100.0f);
        position2->store ((float) (rng() % 101) / 100.0f);
        crossfader->store ((float) (rng() % 11) / 10.0f);
        pumpMessages (2);
        // At least one block runs after each change, so the 400 steps interleave with processing.
        audio.waitForBlocks (1);
    }

    // `stop` returns how many blocks ran; 400 steps need at least one block each, plus a margin of
    // 20.
    EXPECT_GE (audio.stop(), 400 + 20);
    EXPECT_EQ (notFinite.load(), 0);
}

// The same on the whole processor with the built-in cabinets: the message thread switches cabinets,
// microphones and bypass of the processor's own model while another thread runs processBlock.
TEST_F (CabSimConcurrencyTest, CrossThreadProcessorCabinetChangesWhileAudioRuns)
{
    auto& cabModel = processor->cabMicSettingsModel;
    ASSERT_FALSE (cabModel.cabs.empty());
    // Prepared before the loop starts, so `processBlock` never runs unprepared.
    prepare (44100.0, 256);

    std::atomic<long> notFinite { 0 };
    std::mt19937 audioRng (13);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    AudioLoop audio ([&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, noise (audioRng));
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                ++notFinite;
    });

    std::mt19937 rng (17);
    const int numCabs = (int) cabModel.cabs.size();
    for (int step = 0; step < 200; ++step)
    {
        const auto slot = (Slot) (int) (rng() % 2);
        switch (rng() % 4)
        {
            // The microphone index below may exceed the chosen cabinet's microphones.
            case 0: cabModel.setCabIndex (slot, (int) (rng() % (unsigned) numCabs)); break;
            case 1: cabModel.setCurrentMicIndex (slot, (int) (rng() % 4)); break;
            case 2: cabModel.setBypassed (slot); break;
            // Unlike the fixture test, the position goes through `setValueNotifyingHost`.
            default: processor->parameterTree.getParameter (ZarvoIds::mic1Position)->setValueNotifyingHost ((float) (rng() % 101) / 100.0f); break;
        }
        pumpMessages (2);
        audio.waitForBlocks (1);
    }

    EXPECT_GE (audio.stop(), 200 + 20);
    EXPECT_EQ (notFinite.load(), 0);
}
