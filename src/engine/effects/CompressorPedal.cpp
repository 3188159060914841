#include "engine/effects/CompressorPedal.h"

#include "engine/effects/EffectsSupport.h"

CompressorPedal::CompressorPedal()
{
    makeUpGain.setRampDurationSeconds (0.0);
}

void CompressorPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    compressionValue = tree->getRawParameterValue (ZarvoIds::compressorCompression);
}

void CompressorPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    compressor.prepare (spec);
    compressor.setRatio (ratio);
    compressor.setAttack (attackMs);
    compressor.setRelease (releaseMs);
    makeUpGain.prepare (spec);
}

void CompressorPedal::process (juce::AudioBuffer<float>& buffer)
{
    const float c = zarvo::effects::valueOf (compressionValue);
    compressor.setThreshold (-(20.0f + 30.0f * c));
    makeUpGain.setGainDecibels (12.0f * c);

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    compressor.process (context);
    makeUpGain.process (context);

    if (zarvo::effects::hasNonFinite (buffer))
        compressor.reset();
}
