#pragma once

#include "engine/AmpModelList.h"
#include "engine/IRSlotDescriptor.h"
#include "engine/LevelMeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

class CabMicSettingsModel;

// The mono 48 kHz road: internal buffer, rate converters, engines, amplifier graph and the input stage.
class EngineChain
{
public:
    EngineChain (juce::AudioProcessorValueTreeState* parameters,
                 AmpModelList* ampModelList,
                 CabMicSettingsModel* cabModel,
                 FFAU::LevelMeterSource* levelMeter);
    ~EngineChain();

    // Input gain on the current model's first decibel range; the lowest knob position silences.
    void processInputStage (juce::AudioBuffer<float>& buffer);

    // The 48 kHz stages in chain order, on one mono buffer.
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    AmpModelList* ampModelList = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::AudioBuffer<float> internalBuffer;
    double rateRatio = 1.0;
    int internalBlockSize = 0;
    CabMicSettingsModel* cabModel = nullptr;

    std::array<IRSlotDescriptor, 3> irSlots = makeAmpIRSlotTable();

    std::atomic<float>* inputValue = nullptr;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* middleValue = nullptr;
    std::atomic<float>* trebbleValue = nullptr;
    std::atomic<float>* bassValue = nullptr;
    std::atomic<float>* presenceValue = nullptr;
    std::atomic<float>* masterValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* inputSwitchValue = nullptr;

    FFAU::LevelMeterSource* levelMeter = nullptr;

    static constexpr int initialInternalBufferSize = 64768;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineChain)
};
