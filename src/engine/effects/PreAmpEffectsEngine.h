#pragma once

#include "engine/DspBase.h"
#include "engine/effects/CompressorPedal.h"
#include "engine/effects/NoisegatePedal.h"
#include "engine/effects/OverdrivePedal.h"

// The pedals before the amplifier, always in this order: noise gate, compressor, overdrive.
class PreAmpEffectsEngine : public EffectsEngineBase
{
public:
    explicit PreAmpEffectsEngine (juce::AudioProcessorValueTreeState* tree);
    ~PreAmpEffectsEngine() override = default;

    // Sets every pedal up for the 48 kHz road (one channel, blocks up to its maximum block size).
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

    NoisegatePedal noiseGate;
    CompressorPedal compressor;
    OverdrivePedal overdrive;
    std::atomic<float>* compressorOnValue = nullptr;
    std::atomic<float>* noiseGateOnValue = nullptr;
    std::atomic<float>* overdriveOnValue = nullptr;

private:
    int preparedBlockSize = 0;
};
