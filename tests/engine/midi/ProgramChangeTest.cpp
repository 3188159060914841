/*
 * Tests that program change messages received in processBlock are queued and carried out later by
 * the message thread's timer. A number picks a model and preset as tens and units, applies that
 * preset's parameters and logs "ProgramChange: n". The fixture prepares at 44100 Hz with
 * 128-sample blocks. Further tests cover several changes in one block, the built-in models, a
 * processor destroyed with a change still pending, and the queue's capacity.
 */
#include "support/ModelFixtures.h"
#include "support/ProcessorFixture.h"

namespace
{
using namespace zarvo::test;

class ProgramChangeTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (44100.0, 128);
    }

    // Programs sit at positions 0, 1, 2… of a single block, so they queue in list order.
    void sendPrograms (std::initializer_list<int> programs, int channel = 1)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        int position = 0;
        for (int program : programs)
            midi.addEvent (juce::MidiMessage::programChange (channel, program), position++);
        processor->processBlock (buffer, midi);
    }

    // Keeps only the processor's program change log lines, in logged order.
    juce::StringArray programChangeLines() const
    {
        juce::StringArray found;
        for (const auto& line : logger().lines())
            if (line.startsWith ("ProgramChange"))
                found.add (line);
        return found;
    }
};

struct ProgramCase
{
    int program;
    int expectedModel;
    int expectedPreset; // the model's current preset index afterwards
    float expectedDrive;
};
} // namespace

// Four models with 3, 2, 5 and 4 presets; the second model starts on its second preset.
TEST_F (ProgramChangeTest, SelectsModelAndPresetFromTheProgramNumber)
{
    // Program 23 means model 2, preset 3. For 12, model 1 has presets 0 and 1 only, so its current
    // preset 1 applies. For 45, model 4 does not exist, so the model stays 3 and drive stays 0.77.
    const ProgramCase cases[] = {
        { 0, 0, 0, fixtureDrive (0, 0) },
        { 12, 1, 1, fixtureDrive (1, 1) }, // preset 2 does not exist: the model's current preset is applied
        { 23, 2, 3, fixtureDrive (2, 3) },
        { 45, 3, 0, 0.77f },               // beyond the models: nothing but the line
        { 127, 3, 0, 0.77f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        TearDown();
        SetUp();
        installFixtureModels (*processor, { 3, 2, 5, 4 });
        // The non-default preset on model 1 and the current model 3 make the fallback and the
        // no-change cases tell apart.
        processor->ampModelList.amps[1]->currentPresetIndex = 1;
        processor->ampModelList.currentAmpIndex = 3;
        setParameter (ZarvoIds::drive, 0.77f);
        setParameter (ZarvoIds::input, 0.8f);
        logger().clear();

        // Sent on channel 5: the change still applies, so it is not limited to channel 1.
        sendPrograms ({ c.program }, 5);
        // Nothing happens on the audio thread.
        EXPECT_TRUE (programChangeLines().isEmpty());
        EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 3);

        // The message thread's timer runs the job.
        EXPECT_TRUE (pumpUntil ([this] { return ! programChangeLines().isEmpty(); }));
        EXPECT_EQ (programChangeLines(), juce::StringArray ("ProgramChange: " + juce::String (c.program)));
        EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), c.expectedModel);
        EXPECT_EQ (processor->ampModelList.amps[(size_t) c.expectedModel]->currentPresetIndex, c.expectedPreset);
        EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), c.expectedDrive);
        // No preset touches input, so it keeps 0.8 in every case.
        EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::input), 0.8f);
    }
}

// Runs the queue directly without pumping. The invalid 45 only logs, and 23 comes last, so it
// decides the result: model 2, preset 3.
TEST_F (ProgramChangeTest, SeveralInOneBlockRunInOrder)
{
    installFixtureModels (*processor, { 3, 2, 5, 4 });
    logger().clear();
    sendPrograms ({ 0, 45, 23 });
    processor->runPendingProgramChanges();

    EXPECT_EQ (programChangeLines(), juce::StringArray ({ "ProgramChange: 0", "ProgramChange: 45", "ProgramChange: 23" }));
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 2);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), fixtureDrive (2, 3));
}

TEST_F (ProgramChangeTest, BuiltInModelsFollowProgramChanges)
{
    const int models = (int) processor->ampModelList.amps.size();
    if (models < 2)
        GTEST_SKIP() << "needs the built-in models";

    const auto& target = *processor->ampModelList.amps[1];
    ASSERT_GE (target.presets.size(), 3u);
    // The preset's stored drive is read straight from its state, so the check does not depend on
    // the preset's contents.
    const auto expectedDrive = target.presets[2]->state->getChildByAttribute ("id", ZarvoIds::drive)->getDoubleAttribute ("value");

    sendPrograms ({ 12 });
    processor->runPendingProgramChanges();
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 1);
    EXPECT_EQ (target.currentPresetIndex, 2);
    EXPECT_NEAR (parameterValue (*processor, ZarvoIds::drive), expectedDrive, 1e-6);
}

TEST_F (ProgramChangeTest, APendingProgramChangeDiesWithItsProcessor)
{
    installFixtureModels (*processor, { 3, 2, 5, 4 });
    logger().clear();
    sendPrograms ({ 23 });
    // Destroying the processor before any pump cancels the job, so pumping afterwards logs
    // nothing.
    processor.reset();
    pumpMessages (60);
    EXPECT_TRUE (programChangeLines().isEmpty());
}

TEST_F (ProgramChangeTest, QueueKeepsOrderAndDropsWhenFull)
{
    std::vector<int> seen;
    ProgramChangeQueue queue ([&seen] (int program) { seen.push_back (program); });
    for (int i = 0; i < ProgramChangeQueue::capacity + 10; ++i)
        queue.post (i % 128);

    // One slot stays empty, so it holds at most capacity - 1 changes. Later posts are dropped and
    // post returns false; the oldest are never overwritten, because seen starts at 0.
    EXPECT_EQ (queue.getNumPending(), ProgramChangeQueue::capacity - 1);
    EXPECT_FALSE (queue.post (1));
    queue.runPending();
    ASSERT_EQ (seen.size(), (size_t) ProgramChangeQueue::capacity - 1);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i], (int) i % 128);
    // Once the queue is drained, it takes posts again.
    EXPECT_TRUE (queue.post (5));
}
