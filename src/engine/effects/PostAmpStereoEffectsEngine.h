#pragma once

#include "engine/DspBase.h"
#include "engine/effects/ReverbPedal.h"

// The reverb, on the output channels at the host rate.
class PostAmpStereoEffectsEngine : public EffectsEngineBase
{
public:
    explicit PostAmpStereoEffectsEngine (juce::AudioProcessorValueTreeState* tree);
    ~PostAmpStereoEffectsEngine() override = default;

    void prepare (double hostSampleRate);

    // The reverb step of a host block: runs the reverb while effects and reverb are on, otherwise clears
    // its tails once and leaves the block alone.
    void process (juce::AudioBuffer<float>& hostBuffer);

    ReverbPedal reverb;
    std::atomic<float>* reverbOnValue = nullptr;
};
