#include "engine/effects/PostAmpStereoEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PostAmpStereoEffectsEngine::PostAmpStereoEffectsEngine (juce::AudioProcessorValueTreeState* tree)
    : EffectsEngineBase (tree)
{
    reverb.attachParameters (tree);
    reverbOnValue = tree->getRawParameterValue (ZarvoIds::reverbOn);
}

void PostAmpStereoEffectsEngine::prepare (double hostSampleRate)
{
    reverb.prepare (hostSampleRate);
}

void PostAmpStereoEffectsEngine::process (juce::AudioBuffer<float>& hostBuffer)
{
    if (effectsOn() && pedalSwitchOn (reverbOnValue))
        reverb.process (hostBuffer);
    else
        reverb.resetOnce();
}
