/*
 * Tests how MIDI control changes reach the processor's parameters. Table cases add mappings, push
 * controller messages through processBlock, and compare each parameter's normalized value and the
 * raw value the engines read. Other tests cover the controller-to-value scaling, the record of the
 * last control change, the row list of mappable parameters, how changeOrAdd edits entries, and how
 * replaced mapping lists are retired and later freed. The fixture prepares at 48000 Hz with
 * 64-sample blocks before each test.
 */
#include "support/ModelFixtures.h"
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

namespace
{
using namespace zarvo::test;

// One control change, in the argument order juce::MidiMessage::controllerEvent takes.
struct Event
{
    int channel;
    int controller;
    int value;
};

// mappedIds[i] names the parameter for mappings[i], so the two vectors must be the same length;
// expected values are normalized 0..1.
struct CcCase
{
    const char* name;
    std::vector<MidiMapping> mappings; // parameter pointers filled in by id below
    std::vector<const char*> mappedIds;
    std::vector<Event> events;
    std::vector<std::pair<const char*, float>> expected; // parameter values after the block
};

class MidiControlTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (48000.0, 64);
    }

    // processBlock takes a non-const MidiBuffer, so it gets a copy and callers can pass const
    // buffers; the audio is silent stereo.
    void processMidi (const juce::MidiBuffer& midi, int block = 64)
    {
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        auto copy = midi;
        processor->processBlock (buffer, copy);
    }

    // Events sit at sample positions 0, 1, 2…, so their order in the block is their order in the
    // vector.
    void processEvents (const std::vector<Event>& events)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& e : events)
            midi.addEvent (juce::MidiMessage::controllerEvent (e.channel, e.controller, e.value), position++);
        processMidi (midi);
    }

    juce::RangedAudioParameter* param (const char* id) { return processor->parameterTree.getParameter (id); }
};

// One controller step as a normalized value; three steps later the value is 30 * oneStep, about
// 0.236.
const float oneStep = 1.0f / 127.0f;

// A mapping is { parameter, ccNr, chNr }. Channel 0 matches any channel, and controller 0 matches
// nothing, not even bank select. An expected 0.5 means the parameter kept its starting value.
// Switch cases: 63/127 ≈ 0.496 is below 0.5 and so off; 64/127 ≈ 0.504 is on.
std::vector<CcCase> ccCases()
{
    using namespace ZarvoIds;
    return {
        { "any channel", { { nullptr, 7, 0 } }, { drive }, { { 3, 7, 127 } }, { { drive, 1.0f } } },
        { "other channel", { { nullptr, 7, 2 } }, { drive }, { { 3, 7, 127 } }, { { drive, 0.5f } } },
        { "its channel", { { nullptr, 7, 3 } }, { drive }, { { 3, 7, 127 } }, { { drive, 1.0f } } },
        { "channel 16", { { nullptr, 7, 16 } }, { drive }, { { 16, 7, 0 } }, { { drive, 0.0f } } },
        { "other controller", { { nullptr, 7, 0 } }, { drive }, { { 1, 8, 127 } }, { { drive, 0.5f } } },
        { "not set never reacts to bank select", { { nullptr, 0, 0 } }, { drive }, { { 1, 0, 127 } }, { { drive, 0.5f } } },
        { "two mappings on one controller", { { nullptr, 7, 0 }, { nullptr, 7, 0 } }, { drive, bass },
          { { 1, 7, 127 } }, { { drive, 1.0f }, { bass, 1.0f } } },
        { "last value in a block wins", { { nullptr, 7, 0 } }, { drive }, { { 1, 7, 10 }, { 1, 7, 20 }, { 1, 7, 30 } },
          { { drive, 30.0f * oneStep } } },
        { "channel beyond 16 never matches", { { nullptr, 7, 17 } }, { drive }, { { 16, 7, 127 } }, { { drive, 0.5f } } },
        { "bool at 63 is off", { { nullptr, 20, 0 } }, { odOn }, { { 1, 20, 127 }, { 1, 20, 63 } }, { { odOn, 0.0f } } },
        { "bool at 64 is on", { { nullptr, 20, 0 } }, { odOn }, { { 1, 20, 64 } }, { { odOn, 1.0f } } },
        { "mixed channels, one mapping each", { { nullptr, 7, 1 }, { nullptr, 7, 2 } }, { drive, bass },
          { { 1, 7, 127 }, { 2, 7, 0 } }, { { drive, 1.0f }, { bass, 0.0f } } },
    };
}
} // namespace

TEST_F (MidiControlTest, ControllerTable)
{
    for (const auto& c : ccCases())
    {
        SCOPED_TRACE (c.name);
        // Rebuilding the processor stops mappings from an earlier case leaking into this one; this
        // SetUp also prepares again.
        TearDown();
        SetUp();
        // Starting at 0.5 makes a move to 0 or to 1 visible, and so is an unmoved parameter.
        setParameter (ZarvoIds::drive, 0.5f);
        setParameter (ZarvoIds::bass, 0.5f);
        setParameter (ZarvoIds::odOn, 0.0f);

        for (size_t i = 0; i < c.mappings.size(); ++i)
            addMidiMapping (processor->midiState.midiMappings, param (c.mappedIds[i]), c.mappings[i].ccNr, c.mappings[i].chNr);

        processEvents (c.events);

        for (const auto& [id, value] : c.expected)
        {
            const float raw = processor->parameterTree.getRawParameterValue (id)->load();
            // Only switches take this branch; they are compared as on or off, not on the grid.
            if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (param (id)))
            {
                // A switch counts as on from 0.5 up, for the parameter and for the engines reading the raw value.
                EXPECT_EQ (onOff->get(), value >= 0.5f) << id;
                EXPECT_EQ (raw >= 0.5f, value >= 0.5f) << id;
                continue;
            }
            // The parameter keeps the value on its 0.01 grid; the engines read the raw value, which must follow.
            const float onGrid = param (id)->convertFrom0to1 (value);
            EXPECT_FLOAT_EQ (param (id)->getValue(), param (id)->convertTo0to1 (onGrid)) << id;
            EXPECT_FLOAT_EQ (raw, onGrid) << id;
        }
    }
}

// The scaling is value / 127: 0 gives 0, 127 gives exactly 1, 64 gives about 0.504.
TEST_F (MidiControlTest, ControllerValuesMapOntoTheWholeRange)
{
    EXPECT_EQ (MidiState::controllerValueToParameterValue (0), 0.0f);
    EXPECT_EQ (MidiState::controllerValueToParameterValue (127), 1.0f);
    EXPECT_FLOAT_EQ (MidiState::controllerValueToParameterValue (64), 64.0f / 127.0f);
}

TEST_F (MidiControlTest, RecordsTheLastControlChange)
{
    auto& midi = processor->midiState;
    // Before any message, every field reads 0.
    EXPECT_EQ (midi.lastCcNumber.load(), 0);
    EXPECT_EQ (midi.lastCcChannel.load(), 0);
    EXPECT_EQ (midi.lastCcValue.load(), 0);

    // Recorded with no mapping at all; the last message of the block is the one kept.
    processEvents ({ { 1, 11, 5 }, { 3, 7, 127 } });
    // The second event, at sample 1, is the one kept.
    EXPECT_EQ (midi.lastCcNumber.load(), 7);
    EXPECT_EQ (midi.lastCcChannel.load(), 3);
    EXPECT_EQ (midi.lastCcValue.load(), 127);

    // Other messages leave it alone.
    juce::MidiBuffer other;
    // A note-on, a pitch wheel, channel pressure and a sysex message; none is a control change.
    other.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    other.addEvent (juce::MidiMessage::pitchWheel (2, 1000), 1);
    other.addEvent (juce::MidiMessage::channelPressureChange (2, 10), 2);
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xF7 };
    other.addEvent (sysex, (int) sizeof (sysex), 3);
    processMidi (other);
    EXPECT_EQ (midi.lastCcNumber.load(), 7);
    EXPECT_EQ (midi.lastCcChannel.load(), 3);
    EXPECT_EQ (midi.lastCcValue.load(), 127);
}

// There are 36 rows, one per entry of mappableParameterIds, in the same order, and each starts
// unmapped at controller 0, channel 0.
TEST_F (MidiControlTest, OneRowPerMappableParameterInLayoutOrder)
{
    const auto& rows = processor->midiState.midiParamViewData;
    // ASSERT rather than EXPECT, so the indexing below stays in range.
    ASSERT_EQ (rows.size(), 36u);
    ASSERT_EQ (processor->mappableParameterIds.size(), 36);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        ASSERT_NE (rows[i], nullptr);
        EXPECT_EQ (rows[i]->parameter->paramID, processor->mappableParameterIds[(int) i]);
        EXPECT_EQ (rows[i]->ccNr, 0);
        EXPECT_EQ (rows[i]->chNr, 0);
    }
    // Parameters that are not mappable have no row, and findRow gives nullptr for them.
    EXPECT_EQ (processor->midiState.findRow (param (ZarvoIds::fx)), nullptr);
    EXPECT_EQ (processor->midiState.findRow (param (ZarvoIds::leftRightInputSwitch)), nullptr);
}

TEST_F (MidiControlTest, ChangingAMappingReplacesBothNumbersAndKeepsOneEntry)
{
    auto& list = processor->midiState.midiMappings;
    list.changeOrAdd (param (ZarvoIds::drive), 7, 0);
    list.changeOrAdd (param (ZarvoIds::bass), 8, 1);
    // A second call for drive changes the existing first entry in place; it adds none.
    list.changeOrAdd (param (ZarvoIds::drive), 64, 5);

    const auto mappings = list.getMappings();
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_EQ (mappings[0].parameter, param (ZarvoIds::drive));
    EXPECT_EQ (mappings[0].ccNr, 64);
    EXPECT_EQ (mappings[0].chNr, 5);
    EXPECT_EQ (mappings[1].parameter, param (ZarvoIds::bass));

    // The panel's way: a channel typed before any controller number adds nothing yet.
    list.changeOrAdd (param (ZarvoIds::middle), 0, 5, false);
    EXPECT_EQ (list.size(), 2);
    // A nonzero controller number makes it add the entry.
    list.changeOrAdd (param (ZarvoIds::middle), 20, 5, false);
    EXPECT_EQ (list.size(), 3);

    // A cleared controller number leaves an inactive mapping.
    list.changeOrAdd (param (ZarvoIds::drive), 0, 5, false);
    // The entry stays in the list, now with controller 0.
    EXPECT_EQ (list.size(), 3);
    setParameter (ZarvoIds::drive, 0.5f);
    // Controller 0 never matches, and 64 is no longer drive's controller, so drive stays at 0.5.
    processEvents ({ { 5, 0, 127 }, { 5, 64, 127 } });
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.5f);
}

TEST_F (MidiControlTest, ReplacedListsAreFreedOnTheMessageThreadOnceTheAudioThreadLetsGo)
{
    auto& list = processor->midiState.midiMappings;
    // With no reader, this replacement leaves no retired list.
    list.add (param (ZarvoIds::drive), 7, 0);
    EXPECT_EQ (list.getNumRetired(), 0);

    {
        // While the audio thread reads a list, that list outlives its replacement.
        const MidiMappingList::AudioReadScope reading (list);
        list.add (param (ZarvoIds::bass), 8, 0);
        list.add (param (ZarvoIds::master), 9, 0);
        // Two replacements, yet only the list being read is kept; the list in between, which
        // nobody reads, is not counted.
        EXPECT_EQ (list.getNumRetired(), 1);
        ASSERT_FALSE (reading.empty());
        // The reader still sees the old list: one entry, drive on controller 7.
        EXPECT_EQ (reading.end() - reading.begin(), 1);
        EXPECT_EQ (reading.begin()->ccNr, 7);
    }

    // The processor's message-thread timer frees it.
    EXPECT_TRUE (pumpUntil ([&list] { return list.getNumRetired() == 0; }));

    // A new scope sees the latest list, with all three entries.
    const MidiMappingList::AudioReadScope reading (list);
    EXPECT_EQ (reading.end() - reading.begin(), 3);
}

TEST_F (MidiControlTest, CrossThreadListsReplacedOnAnotherThreadWaitForTheMessageThread)
{
    auto& list = processor->midiState.midiMappings;
    std::thread writer ([&] {
        list.add (param (ZarvoIds::drive), 7, 0);
        list.add (param (ZarvoIds::bass), 8, 0);
    });
    // Joining first makes sure both adds are done before the checks.
    writer.join();
    EXPECT_EQ (list.getNumRetired(), 1);
    EXPECT_TRUE (pumpUntil ([&list] { return list.getNumRetired() == 0; }));
    EXPECT_EQ (list.size(), 2);
}
