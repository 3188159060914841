#include "engine/effects/PreAmpEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PreAmpEffectsEngine::PreAmpEffectsEngine (juce::AudioProcessorValueTreeState* tree) : EffectsEngineBase (tree)
{
    overdrive.attachParameters (tree);
    noiseGate.attachParameters (tree);
    compressor.attachParameters (tree);
    compressorOnValue = tree->getRawParameterValue (ZarvoIds::compressorOn);
    noiseGateOnValue = tree->getRawParameterValue (ZarvoIds::ngOn);
    overdriveOnValue = tree->getRawParameterValue (ZarvoIds::odOn);
}

void PreAmpEffectsEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int blockSize = (int) spec.maximumBlockSize;
    noiseGate.prepare (blockSize, (int) spec.sampleRate);
    compressor.prepare (spec);
    overdrive.prepare (blockSize, (int) spec.sampleRate);
    preparedBlockSize = blockSize;
}

void PreAmpEffectsEngine::process (juce::AudioBuffer<float>& buffer)
{
    if (! effectsOn() || preparedBlockSize <= 0)
        return;

    const bool gateOn = pedalSwitchOn (noiseGateOnValue);
    const bool compressorOn = pedalSwitchOn (compressorOnValue);
    const bool overdriveOn = pedalSwitchOn (overdriveOnValue);

    zarvo::effects::forEachSlice (buffer, preparedBlockSize, [&] (juce::AudioBuffer<float>& slice) {
        if (gateOn)
            noiseGate.process (slice);
        if (compressorOn)
            compressor.process (slice);
        if (overdriveOn)
            overdrive.process (slice);
    });
}
