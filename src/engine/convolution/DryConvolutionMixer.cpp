#include "engine/convolution/DryConvolutionMixer.h"

void DryConvolutionMixer::setImpulseResponse (const void* data, int size, std::atomic<float>* wet)
{
    wetValue = wet;

    // Without a response there is nothing to mix in: the block passes as it is.
    if (data == nullptr || size <= 0)
        return;

    if (convolution == nullptr)
        convolution = std::make_unique<ZarvoConvolution> (findConvolutionQueue (parameters));

    // Handed over like every other response: preparation or the next block loads it.
    convolution->setPendingChange (data, size, false);
}

float DryConvolutionMixer::currentWetProportion() const noexcept
{
    const float w = wetValue != nullptr ? wetValue->load (std::memory_order_relaxed) : 0.0f;
    return w >= 0.0f ? juce::jmin (w, 1.0f) : 0.0f;
}

void DryConvolutionMixer::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (convolution != nullptr)
        convolution->prepare (spec);

    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetMixProportion (currentWetProportion());
    mixer.prepare (spec);
}

void DryConvolutionMixer::reset() noexcept
{
    if (convolution != nullptr)
        convolution->reset();
    mixer.setWetMixProportion (currentWetProportion());
    mixer.reset();
}

void DryConvolutionMixer::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (convolution == nullptr)
        return;

    mixer.pushDrySamples (block);
    convolution->process (block);
    mixer.setWetMixProportion (currentWetProportion());
    mixer.mixWetSamples (block);
}
