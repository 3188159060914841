/*
 * Builds the MIDI panel's rows from the mappable identifiers, and on the audio thread reads each
 * block's MIDI in two passes. The first pass records the last control change and passes program
 * changes to the handler. The second runs only when the first saw a control change, and sets each
 * parameter whose mapping matches. The mappings are read through a scope that holds the published
 * copy for the block.
 */
#include "engine/midi/MidiState.h"

namespace
{
constexpr int controlChange = 0xB0;
constexpr int programChange = 0xC0;

int statusKind (const juce::MidiMessageMetadata& message) noexcept
{
    // The status byte's upper four bits; an empty event gives 0, which matches neither kind.
    return message.numBytes > 0 ? (message.data[0] & 0xF0) : 0;
}

// Channels count from 1, so a mapping's channel 0 can mean any channel: status 0xB3 gives channel
// 4.
int channelOf (const juce::MidiMessageMetadata& message) noexcept { return (message.data[0] & 0x0F) + 1; }
} // namespace

MidiState::MidiState (juce::AudioProcessorValueTreeState& parameterTree,
                      MidiProgramChangeHandlerInterface* handler,
                      const juce::StringArray& mappableParameterIds)
    : parameters (parameterTree), programChangeHandler (handler)
{
    for (const auto& id : mappableParameterIds)
    {
        // An identifier the tree does not know makes no row.
        if (auto* parameter = parameters.getParameter (id))
        {
            auto row = std::make_shared<MidiParamViewData>();
            row->parameter = parameter;
            midiParamViewData.push_back (std::move (row));
        }
    }
}

MidiParamViewData* MidiState::findRow (const juce::RangedAudioParameter* parameter) const noexcept
{
    for (const auto& row : midiParamViewData)
        if (row != nullptr && row->parameter == parameter)
            return row.get();
    return nullptr;
}

void MidiState::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // The raw bytes are read in place: taking each event as a message object would copy long ones (system
    // exclusive) to the heap.
    bool sawControlChange = false;
    for (const auto message : midi)
    {
        const int kind = statusKind (message);
        if (kind == controlChange && message.numBytes >= 3)
        {
            lastCcNumber.store (message.data[1]);
            lastCcChannel.store (channelOf (message));
            lastCcValue.store (message.data[2]);
            sawControlChange = true;
        }
        else if (kind == programChange && message.numBytes >= 2)
        {
            if (programChangeHandler != nullptr)
                programChangeHandler->changeProgram (message.data[1]);
        }
    }

    if (sawControlChange)
        applyMappings (midi);
}

void MidiState::applyMappings (const juce::MidiBuffer& midi) noexcept
{
    // The range stays valid until this scope is destroyed on return.
    const MidiMappingList::AudioReadScope mappings (midiMappings);
    if (mappings.empty())
        return;

    // In buffer order, every matching mapping: with several changes of one controller the last one wins.
    for (const auto message : midi)
    {
        if (statusKind (message) != controlChange || message.numBytes < 3)
            continue;

        const int channel = channelOf (message);
        const int cc = message.data[1];
        // Value 127 becomes 1.0, and 64 becomes about 0.504.
        const float value = controllerValueToParameterValue (message.data[2]);

        for (const auto& mapping : mappings)
            if (mapping.ccNr != 0 && mapping.ccNr == cc && (mapping.chNr == 0 || mapping.chNr == channel))
                mapping.parameter->setValueNotifyingHost (value);
    }
}
