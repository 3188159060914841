#pragma once

#include "engine/DspBase.h"
#include "engine/SwitchCrossfade.h"
#include "engine/effects/ChorusPedal.h"
#include "engine/effects/DelayPedal.h"

// The pedals after the cabinet, on the mono 48 kHz road: chorus, then delay. Each comes in and goes out with a
// short cross-fade when its switch or the effects switch is thrown.
class PostAmpMonoEffectsEngine : public EffectsEngineBase
{
public:
    explicit PostAmpMonoEffectsEngine (juce::AudioProcessorValueTreeState* tree);
    ~PostAmpMonoEffectsEngine() override = default;

    // Sets both pedals up for the 48 kHz road (one channel, blocks up to its maximum block size).
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);

    ChorusPedal chorus;
    DelayPedal delay;
    std::atomic<float>* chorusOnValue = nullptr;
    std::atomic<float>* delayOnValue = nullptr;

    // Each pedal's way in and out.
    SwitchCrossfade chorusFade, delayFade;

private:
    int preparedBlockSize = 0;
};
