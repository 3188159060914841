#pragma once

#include "engine/graph/ZarvoAudioProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The graph's first node: the drive knob mapped linearly onto the model's gain range in decibels (its third
// min/max pair); the bottom of a range at -100 dB or below silences.
class GainProcessor : public ZarvoAudioProcessorBase
{
public:
    explicit GainProcessor (std::shared_ptr<SoundSettings> settings);
    ~GainProcessor() override;

    const juce::String getName() const override { return "Input Gain"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Carried out by the audio thread at its next block.
    void reset() override;

    // Message thread: takes the model's gain range.
    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override;

    // The linear gain for a drive value on the current range, and on a given one.
    float gainForDrive (float drive) const noexcept;
    static float gainForDrive (float drive, float lowDb, float highDb) noexcept;

    static constexpr int rangeIndex = 2;

    std::atomic<float>* driveParameter = nullptr;
    std::atomic<float> minDb { -24.0f };
    std::atomic<float> maxDb { 24.0f };
    juce::dsp::Gain<float> gain;

private:
    std::atomic<bool> resetRequested { false };
    // The range the audio thread plays (it keeps it while a change of sound is held).
    float heardMinDb = -24.0f, heardMaxDb = 24.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
