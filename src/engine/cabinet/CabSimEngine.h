#pragma once

#include "engine/DspBase.h"
#include "engine/SwitchCrossfade.h"
#include "engine/cabinet/DualMicrophoneProcessor.h"
#include "engine/cabinet/Gain.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

class SoundSettings;

// The cabinet stage after the amplifier: the two microphones when the cabinet is on (cross-faded in and out
// when cab_on is thrown), then always the output level on the current amplifier model's second decibel range.
class CabSimEngine : public ZarvoAudioEngineBase
{
public:
    // Message thread, at construction: binds the parameters, follows the model and starts loading both slots'
    // microphones and (when set) their user files.
    CabSimEngine (juce::AudioProcessorValueTreeState* tree,
                  CabMicSettingsModel* model,
                  ImpulseResponseLookup lookup = findEmbeddedImpulseResponse);
    ~CabSimEngine() override = default;

    // Preparation: both microphones, both user convolutions, the work buffer and the two gain stages.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Message thread or preparation: the current amplifier model and with it the output range.
    void setSoundSettings (std::shared_ptr<SoundSettings> model);
    std::shared_ptr<SoundSettings> getSoundSettings() const;

    // Audio thread, in place; blocks longer than the prepared size are taken in pieces. Before the first
    // preparation the block passes unchanged.
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Audio thread, before process: while a change of sound is held the output level keeps the model's range
    // it had.
    void holdOutputRange (bool held) noexcept { outputRangeHeld = held; }

    bool cabinetOn() const noexcept { return cabOnValue != nullptr && cabOnValue->load (std::memory_order_relaxed) > 0.5f; }

    DualMicrophoneProcessor microphones;
    Gain<float> outputGain;
    std::atomic<float>* cabOnValue = nullptr;
    std::shared_ptr<SoundSettings> currentModel;
    // The cabinet's way in and out when cab_on is thrown.
    SwitchCrossfade cabinetFade;

private:
    int preparedBlockSize = 0;
    bool outputRangeHeld = false;
    // The microphones have forgotten what they heard since the cabinet was last wholly out.
    bool microphonesRestarted = false;
};
