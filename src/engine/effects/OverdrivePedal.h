#pragma once

#include "engine/DspBase.h"
#include "engine/effects/OverdriveCircuit.h"

#include <memory>

// The overdrive pedal: its knobs set the circuit model, which runs in double precision on the scratch.
class OverdrivePedal : public DspAMPWrapperBase<float>
{
public:
    OverdrivePedal() = default;
    ~OverdrivePedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // A new circuit for 48 kHz, one channel, no oversampling; scratch for blocks of `blockSize`.
    void prepare (int blockSize, int sampleRate = 48000);
    void process (juce::AudioBuffer<float>& buffer);

    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* levelValue = nullptr;
    std::unique_ptr<ts9> circuit;
};
