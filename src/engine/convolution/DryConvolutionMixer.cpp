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
    shortResponses.publish (ShortResponseFir::readResponse (data, size));
}

float DryConvolutionMixer::currentWetProportion() const noexcept
{
    const float w = wetValue != nullptr ? wetValue->load (std::memory_order_relaxed) : 0.0f;
    return w >= 0.0f ? juce::jmin (w, 1.0f) : 0.0f;
}

const ShortResponseFir::Response* DryConvolutionMixer::directResponse() const noexcept
{
    // The framework convolution converts a response of another rate; the direct one plays samples as they are.
    const auto* response = shortResponses.getCurrent();
    if (response == nullptr || response->length() == 0 || response->sampleRate != preparedRate)
        return nullptr;
    return response;
}

void DryConvolutionMixer::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (convolution != nullptr)
        convolution->prepare (spec);

    // No audio runs: the newest response becomes current at once and the old ones are freed here.
    shortResponses.takeNew();
    shortResponses.collectGarbage();
    preparedRate = spec.sampleRate;
    fir.prepare (spec);
    playedDirectly = directResponse() != nullptr;

    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetMixProportion (currentWetProportion());
    mixer.prepare (spec);
}

void DryConvolutionMixer::reset() noexcept
{
    fir.reset();
    if (convolution != nullptr)
        convolution->reset();
    mixer.setWetMixProportion (currentWetProportion());
    mixer.reset();
}

void DryConvolutionMixer::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (convolution == nullptr)
        return;

    shortResponses.takeNew();
    const auto* direct = directResponse();

    // A convolution that sat out the last block starts from a clean tail rather than from old input.
    if ((direct != nullptr) != playedDirectly)
    {
        playedDirectly = direct != nullptr;
        if (playedDirectly)
            fir.reset();
        else
            convolution->reset();
    }

    mixer.pushDrySamples (block);
    if (direct != nullptr)
    {
        // The framework convolution still takes its changes, so that it holds the response if it plays again.
        convolution->applyPendingChange();
        fir.process (*direct, block);
    }
    else
    {
        convolution->process (block);
    }
    mixer.setWetMixProportion (currentWetProportion());
    mixer.mixWetSamples (block);
}
