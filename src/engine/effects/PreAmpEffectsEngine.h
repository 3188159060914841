#pragma once

#include "engine/DspBase.h"
#include "engine/SwitchCrossfade.h"
#include "engine/effects/CompressorPedal.h"
#include "engine/effects/NoisegatePedal.h"
#include "engine/effects/OverdrivePedal.h"

// The pedals before the amplifier, always in this order: noise gate, compressor, overdrive. Each comes in and
// goes out with a short cross-fade when its switch or the effects switch is thrown.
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

    // Each pedal's way in and out. Out, the gate's and the compressor's level detectors keep following the
    // signal, so they come back in at the gain they would have now.
    SwitchCrossfade gateFade, compressorFade, overdriveFade;

    // Longer than the other switches' fades: these pedals change how hard the amplifier is driven, and its
    // stages' blocking filters follow a faster change of level with a swell of their own (up to 1.5 dB
    // above the new level with 5 ms, a few tenths of a decibel with 20 ms).
    static constexpr double fadeSeconds = 0.02;

private:
    int preparedBlockSize = 0;
};
