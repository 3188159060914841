#pragma once

#include "engine/DspBase.h"
#include "engine/convolution/ZarvoConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

// The signal mixed with its own convolution by a parameter: 0 leaves it dry, 1 plays only the convolution
// (the linear rule, the proportion smoothed over 50 ms by the framework mixer). The convolution plays the
// response as it is, converted to the prepared rate when it has another; a short one (the cabinet's distance
// and angle responses are 48 samples long) is a plain FIR filter inside the convolution engine.
class DryConvolutionMixer : public ZarvoDspBase<float>
{
public:
    ~DryConvolutionMixer() override = default;

    // Message thread, after attachParameters: the response (an embedded WAV file of `size` bytes, played as it
    // is, not normalised) and the parameter that sets the convolved share. The convolution is made on the
    // processor's shared queue the first time. Without data the block keeps passing unchanged.
    void setImpulseResponse (const void* data, int size, std::atomic<float>* wet);

    // Preparation: the convolution and the mixer, with the mixer already at the parameter's value.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread, in place; at most the prepared block size.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Audio thread or preparation: drops the convolution's tail, and the mixer stands at the parameter's
    // value instead of gliding there from wherever it last was.
    void reset() noexcept;

    // The parameter value limited to 0..1 (0 when it is not a number).
    float currentWetProportion() const noexcept;

    std::atomic<float>* wetValue = nullptr;
    std::unique_ptr<ZarvoConvolution> convolution;
    juce::dsp::DryWetMixer<float> mixer;
};
