#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Stands between the MIDI inputs and the standalone wrapper's player, and keeps from it the one kind of message
// the framework's MIDI buffer cannot hold: a system-exclusive message of 65530 bytes or more (65528 data
// bytes between its start and end bytes). The buffer stores each event's size in 16 bits together with a
// 6-byte header, and JUCE 7.0.5 adds the two in 16 bits as well: for such a message the sum wraps, and the
// next event the player's collector adds behind it loops for ever (at 65530 bytes, on the MIDI thread while
// it holds the lock the audio thread then waits for) or lands inside it (beyond). A guitar amplifier has no
// use for such a message; it is dropped, and everything else goes on to the player unchanged.
class MidiInputGuard : public juce::MidiInputCallback
{
public:
    explicit MidiInputGuard (juce::MidiInputCallback& receiver) : player (receiver) {}

    // Puts the guard in the player's place among the device manager's MIDI callbacks (for every input) for as
    // long as it lives; the player gets its place back when the guard goes.
    MidiInputGuard (juce::MidiInputCallback& receiver, juce::AudioDeviceManager& devices) : player (receiver)
    {
        devices.removeMidiInputDeviceCallback ({}, &player);
        devices.addMidiInputDeviceCallback ({}, this);
        installedIn = &devices;
    }

    ~MidiInputGuard() override
    {
        if (installedIn == nullptr)
            return;
        installedIn->removeMidiInputDeviceCallback ({}, this);
        installedIn->addMidiInputDeviceCallback ({}, &player);
    }

    // The longest message the framework's MIDI buffer holds whole and can still step over.
    static constexpr int longestMessage = 0xffff - 6;

    static bool fitsMidiBuffer (const juce::MidiMessage& message) noexcept
    {
        return message.getRawDataSize() <= longestMessage;
    }

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        if (fitsMidiBuffer (message))
            player.handleIncomingMidiMessage (source, message);
    }

    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data, int numBytes, double time) override
    {
        player.handlePartialSysexMessage (source, data, numBytes, time);
    }

private:
    juce::MidiInputCallback& player;
    juce::AudioDeviceManager* installedIn = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MidiInputGuard)
};
