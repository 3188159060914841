#include "standalone/MidiInputGuard.h"

#include "support/HostedPlugin.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
juce::MidiMessage stamped (juce::MidiMessage message)
{
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

juce::MidiMessage sysexWithDataBytes (int count)
{
    std::vector<juce::uint8> data ((size_t) count);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (juce::uint8) (i % 0x7f);
    return stamped (juce::MidiMessage::createSysExMessage (data.data(), count));
}
} // namespace

// What the standalone application's MIDI inputs send goes through the guard to the wrapper's player, whose
// collector gathers it for the next audio block. A system-exclusive message of 65528 data bytes or more followed
// by a note made the collector loop for ever (the MIDI thread, holding the lock the audio thread waits for) or
// write the note into the message; the guard keeps such a message out, and everything else arrives as it was
// sent, the longest message the buffer holds included.
TEST (MidiInputGuard, KeepsOutOnlyWhatTheCollectorCannotHold)
{
    const DeadlockWatchdog watchdog ("the MIDI collector behind the guard", 30);
    juce::AudioProcessorPlayer player;
    auto& collector = player.getMidiMessageCollector();
    collector.reset (48000.0);
    MidiInputGuard guard (player);

    const struct
    {
        int dataBytes;
        bool passes;
    } cases[] = { { 100, true }, { 65527, true }, { 65528, false }, { 65529, false }, { 70000, false } };

    for (const auto& c : cases)
    {
        const auto sysex = sysexWithDataBytes (c.dataBytes);
        guard.handleIncomingMidiMessage (nullptr, sysex);
        guard.handleIncomingMidiMessage (nullptr, stamped (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100)));
        guard.handleIncomingMidiMessage (nullptr, stamped (juce::MidiMessage::controllerEvent (1, 7, 99)));

        juce::MidiBuffer block;
        collector.removeNextBlockOfMessages (block, 512);
        std::vector<juce::MidiMessage> arrived;
        for (const auto metadata : block)
            arrived.push_back (metadata.getMessage());

        ASSERT_EQ (arrived.size(), c.passes ? 3u : 2u) << c.dataBytes;
        size_t next = 0;
        if (c.passes)
        {
            ASSERT_TRUE (arrived[0].isSysEx());
            EXPECT_EQ (arrived[0].getSysExDataSize(), c.dataBytes);
            EXPECT_EQ (std::memcmp (arrived[0].getRawData(), sysex.getRawData(), (size_t) sysex.getRawDataSize()), 0);
            ++next;
        }
        EXPECT_TRUE (arrived[next].isNoteOn()) << c.dataBytes;
        EXPECT_EQ (arrived[next].getNoteNumber(), 40);
        EXPECT_TRUE (arrived[next + 1].isControllerOfType (7)) << c.dataBytes;
        EXPECT_EQ (arrived[next + 1].getControllerValue(), 99);
        EXPECT_EQ (block.getNumEvents(), (int) arrived.size());
    }

    EXPECT_TRUE (MidiInputGuard::fitsMidiBuffer (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 1)));
    EXPECT_EQ (MidiInputGuard::longestMessage, 65529);
}
