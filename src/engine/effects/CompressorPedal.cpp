/*
 * Drives the framework compressor from one knob. process() sets the threshold and make-up gain
 * from the compression value on every block, while keepWarm() runs the compressor on a scratch
 * copy with an unreachable threshold so its detector follows the signal while the pedal is out.
 * prepare() must run first: it fixes ratio, attack and release and sizes the copy to the largest
 * block.
 */
#include "engine/effects/CompressorPedal.h"

#include "engine/effects/EffectsSupport.h"

CompressorPedal::CompressorPedal()
{
    // With no ramp, each block's make-up gain takes effect at once.
    makeUpGain.setRampDurationSeconds (0.0);
}

void CompressorPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    compressionValue = audioParameterValue (tree, ZarvoIds::compressorCompression);
}

void CompressorPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    compressor.prepare (spec);
    compressor.setRatio (ratio);
    compressor.setAttack (attackMs);
    compressor.setRelease (releaseMs);
    makeUpGain.prepare (spec);
    warmCopy.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
}

void CompressorPedal::keepWarm (const juce::AudioBuffer<float>& buffer)
{
    // The compressor runs on a copy with its threshold out of reach: its level detector follows the signal,
    // its gain stays 1, and the signal itself is not touched.
    const int channels = juce::jmin (buffer.getNumChannels(), warmCopy.getNumChannels());
    // Samples or channels beyond the prepared size are not fed to the detector.
    const int n = juce::jmin (buffer.getNumSamples(), warmCopy.getNumSamples());
    if (channels <= 0 || n <= 0)
        return;

    for (int ch = 0; ch < channels; ++ch)
        warmCopy.copyFrom (ch, 0, buffer, ch, 0, n);

    compressor.setThreshold (unreachableThresholdDb);
    auto block = juce::dsp::AudioBlock<float> (warmCopy).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (zarvo::effects::hasNonFinite (buffer.getReadPointer (0), n))
        compressor.reset();
}

void CompressorPedal::process (juce::AudioBuffer<float>& buffer)
{
    const float c = zarvo::effects::valueOf (compressionValue);
    // A knob at 0.5 gives a threshold of −35 dB and 6 dB of make-up gain.
    compressor.setThreshold (-(20.0f + 30.0f * c));
    makeUpGain.setGainDecibels (12.0f * c);

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    compressor.process (context);
    makeUpGain.process (context);

    // A reset keeps a non-finite value from staying in the detector state for later blocks.
    if (zarvo::effects::hasNonFinite (buffer))
        compressor.reset();
}
