#pragma once

#include "engine/DspBase.h"
#include "engine/SwitchCrossfade.h"
#include "engine/effects/ReverbPedal.h"

// The reverb, on the output channels at the host rate.
class PostAmpStereoEffectsEngine : public EffectsEngineBase
{
public:
    explicit PostAmpStereoEffectsEngine (juce::AudioProcessorValueTreeState* tree);
    ~PostAmpStereoEffectsEngine() override = default;

    void prepare (double hostSampleRate);

    // The reverb step of a host block: runs the reverb while effects and reverb are on, otherwise clears
    // its tails once and leaves the block alone, with a short cross-fade whenever either switch is thrown.
    void process (juce::AudioBuffer<float>& hostBuffer);

    ReverbPedal reverb;
    std::atomic<float>* reverbOnValue = nullptr;
    SwitchCrossfade reverbFade;

    // Host blocks fade in pieces of at most this length (the dry copy a fade needs is this long).
    static constexpr int fadePieceLength = 1024;
};
