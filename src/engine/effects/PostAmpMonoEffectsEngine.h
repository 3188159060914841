#pragma once

#include "engine/DspBase.h"
#include "engine/effects/ChorusPedal.h"
#include "engine/effects/DelayPedal.h"

// The pedals after the cabinet, on the mono 48 kHz road: chorus, then delay.
class PostAmpMonoEffectsEngine : public EffectsEngineBase
{
public:
    explicit PostAmpMonoEffectsEngine (juce::AudioProcessorValueTreeState* tree);
    ~PostAmpMonoEffectsEngine() override = default;

    void prepare (int blockSize);
    void process (juce::AudioBuffer<float>& buffer);

    ChorusPedal chorus;
    DelayPedal delay;
    std::atomic<float>* chorusOnValue = nullptr;
    std::atomic<float>* delayOnValue = nullptr;

    static constexpr double internalRate = 48000.0;

private:
    int preparedBlockSize = 0;
};
