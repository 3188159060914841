#pragma once

#include "engine/ProcessorInterfaces.h"
#include "engine/midi/MidiMappingList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// One row of the MIDI panel's table: a mappable parameter and the numbers the panel shows for it.
struct MidiParamViewData
{
    juce::RangedAudioParameter* parameter = nullptr;
    int ccNr = 0;
    int chNr = 0;
};

// Everything the processor keeps for MIDI: the panel's rows, the controller mappings, the last control change
// seen, and the two passes that every block runs over its MIDI first.
class MidiState
{
public:
    // Makes one row per identifier that the tree knows, in the given order.
    MidiState (juce::AudioProcessorValueTreeState& parameterTree,
               MidiProgramChangeHandlerInterface* programChangeHandler,
               const juce::StringArray& mappableParameterIds);

    // Audio thread, at the start of every block: records control changes and hands program changes on (first
    // pass), then sets the mapped parameters (second pass). Neither waits nor allocates.
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    // The row of a parameter, or null when it has none (fx and the input switch). Message thread.
    MidiParamViewData* findRow (const juce::RangedAudioParameter* parameter) const noexcept;

    // Message thread: frees the mapping copies the audio thread has let go (the processor's timer calls it).
    void reclaimRetiredMappings() { midiMappings.reclaimRetired(); }

    // A controller value 0..127 as a parameter value 0..1.
    static float controllerValueToParameterValue (int value) noexcept { return (float) value * (1.0f / 127.0f); }

    juce::AudioProcessorValueTreeState& parameters;
    MidiProgramChangeHandlerInterface* programChangeHandler = nullptr;

    // Read and written on the message thread only; never changes length.
    std::vector<std::shared_ptr<MidiParamViewData>> midiParamViewData;

    // The last control change (0 = none yet); each written by the audio thread, read by the panel's timer.
    std::atomic<int> lastCcNumber { 0 };
    std::atomic<int> lastCcChannel { 0 };
    std::atomic<int> lastCcValue { 0 };

    MidiMappingList midiMappings;

private:
    void applyMappings (const juce::MidiBuffer& midi) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiState)
};
