#pragma once

#include "engine/graph/DryWetDsp.h"
#include "engine/graph/IRProcessor.h"

#include <atomic>

// One tone band (bass, middle, trebble or presence). Below the knob's centre the signal convolved with the
// model's "low" response at the band's gain is blended in, above it the "high" response at a gain that grows
// towards the top; the centre leaves the signal exactly as it came. The wet share is |2k - 1|.
// Only one response runs in a block, none at the centre; a response that sits out keeps its state and resumes
// from it, where the wet share starts from near 0.
class EQWithIR : public ZarvoAudioProcessorBase
{
public:
    EQWithIR (std::shared_ptr<SoundSettings> settings, ConvolutionLoader& queue, int bandIndex);
    ~EQWithIR() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Carried out by the audio thread at its next block.
    void reset() override;

    // Message thread: requests the band's two responses and takes its gains.
    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override;

    // The gain applied to the convolved signal at knob value k, with the band's gains or with given ones.
    float wetGainForKnob (float k) const noexcept;
    static float wetGainForKnob (float k, float base, float realistic) noexcept;

    std::atomic<float>* bandParameter = nullptr;
    const int bandIndex;
    IRProcessor lowIr;
    IRProcessor highIr;
    std::atomic<float> eqGain { 6.5f };
    std::atomic<float> realisticGain { 0.0f };
    DryWetDsp dryWet;

private:
    std::atomic<bool> resetRequested { false };
    int preparedBlockSize = 0;
    // The gains the audio thread plays (it keeps them while a change of sound is held).
    float heardEqGain = 6.5f, heardRealisticGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQWithIR)
};
