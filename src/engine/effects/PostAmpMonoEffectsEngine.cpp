#include "engine/effects/PostAmpMonoEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PostAmpMonoEffectsEngine::PostAmpMonoEffectsEngine (juce::AudioProcessorValueTreeState* tree)
    : EffectsEngineBase (tree)
{
    chorus.attachParameters (tree);
    delay.attachParameters (tree);
    delayOnValue = tree->getRawParameterValue (ZarvoIds::dlyOn);
    chorusOnValue = tree->getRawParameterValue (ZarvoIds::chorusOn);
}

void PostAmpMonoEffectsEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    chorus.prepare (spec);
    delay.prepare (spec);
    preparedBlockSize = (int) spec.maximumBlockSize;
}

void PostAmpMonoEffectsEngine::process (juce::AudioBuffer<float>& buffer)
{
    if (! effectsOn())
    {
        // The chorus keeps its state; the delay's tails are cut once.
        delay.clearTails();
        return;
    }

    if (preparedBlockSize <= 0)
        return;

    const bool chorusOn = pedalSwitchOn (chorusOnValue);
    const bool delayOn = pedalSwitchOn (delayOnValue);
    if (! delayOn)
        delay.clearTails();

    zarvo::effects::forEachSlice (buffer, preparedBlockSize, [&] (juce::AudioBuffer<float>& slice) {
        if (chorusOn)
            chorus.process (slice);
        if (delayOn)
            delay.process (slice);
    });
}
