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

    // Sets every pedal up for the 48 kHz road and blocks of up to `blockSize` samples.
    void prepare (int blockSize);
    void process (juce::AudioBuffer<float>& buffer);

    NoisegatePedal noiseGate;
    CompressorPedal compressor;
    OverdrivePedal overdrive;
    std::atomic<float>* compressorOnValue = nullptr;
    std::atomic<float>* noiseGateOnValue = nullptr;
    std::atomic<float>* overdriveOnValue = nullptr;

    static constexpr double internalRate = 48000.0;

private:
    int preparedBlockSize = 0;
};
