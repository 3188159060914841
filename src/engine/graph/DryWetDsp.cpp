/*
 * Mixes a block's wet signal with a dry copy: `process` scales the output block by `mix` and the
 * owner's `dryBuffer` by 1 - `mix`, then adds them. The owner must size the copy with `prepare`
 * and fill it before each call.
 */
#include "engine/graph/DryWetDsp.h"

DryWetDsp::DryWetDsp()
{
    reset();
}

DryWetDsp::~DryWetDsp() = default;

void DryWetDsp::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Not keeping the old contents and clearing any extra space leaves the dry copy silent until
    // the owner fills it.
    dryBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, true, false);
}

void DryWetDsp::reset()
{
    // No ramp: a new proportion applies from the next sample on.
    wetGain.reset (0);
    dryGain.reset (0);
}

void DryWetDsp::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // Acquire pairs with the owner's release store of `mix`. For example, a mix of 0.3 gives a wet
    // gain of 0.3 and a dry gain of 0.7.
    const float wet = mix.load (std::memory_order_acquire);
    if (wet != wetGain.getTargetValue())
        wetGain.setTargetValue (wet);
    if (1.0f - wet != dryGain.getTargetValue())
        dryGain.setTargetValue (1.0f - wet);

    auto& output = context.getOutputBlock();
    // Only the channels and samples that both blocks hold get the dry signal; any samples beyond
    // the dry buffer's length stay wet only.
    const auto channels = juce::jmin (output.getNumChannels(), (size_t) dryBuffer.getNumChannels());
    const auto samples = juce::jmin (output.getNumSamples(), (size_t) dryBuffer.getNumSamples());

    output.multiplyBy (wetGain);
    auto dry = juce::dsp::AudioBlock<float> (dryBuffer).getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
    dry.multiplyBy (dryGain);
    output.getSubsetChannelBlock (0, channels).getSubBlock (0, samples).add (dry);
}
