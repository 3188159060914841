#include "engine/effects/PostAmpMonoEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PostAmpMonoEffectsEngine::PostAmpMonoEffectsEngine (juce::AudioProcessorValueTreeState* tree)
    : EffectsEngineBase (tree)
{
    chorus.attachParameters (tree);
    delay.attachParameters (tree);
    delayOnValue = audioParameterValue (tree, ZarvoIds::dlyOn);
    chorusOnValue = audioParameterValue (tree, ZarvoIds::chorusOn);
}

void PostAmpMonoEffectsEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    chorus.prepare (spec);
    delay.prepare (spec);
    preparedBlockSize = (int) spec.maximumBlockSize;

    // A preparation starts the stream afresh: each pedal is at once where its switch is.
    const bool fx = effectsOn();
    chorusFade.prepare (spec.sampleRate, preparedBlockSize, 1);
    chorusFade.jumpTo (fx && pedalSwitchOn (chorusOnValue));
    delayFade.prepare (spec.sampleRate, preparedBlockSize, 1);
    delayFade.jumpTo (fx && pedalSwitchOn (delayOnValue));
}

void PostAmpMonoEffectsEngine::process (juce::AudioBuffer<float>& buffer)
{
    if (preparedBlockSize <= 0)
        return;

    // The effects switch takes both pedals out with it; each fades in and out on its own.
    const bool fx = effectsOn();
    const bool chorusOn = fx && pedalSwitchOn (chorusOnValue);
    const bool delayOn = fx && pedalSwitchOn (delayOnValue);
    if (chorusOn && chorusFade.isOff())
        chorus.restart();

    zarvo::effects::forEachSlice (buffer, preparedBlockSize, [&] (juce::AudioBuffer<float>& slice) {
        const juce::dsp::AudioBlock<float> block (slice);
        zarvo::effects::processSwitched (chorusFade, block, chorusOn, chorus);
        zarvo::effects::processSwitched (delayFade, block, delayOn, delay);
    });

    // Once faded out, the delay's tails are cut (once); switched in again it starts from silence.
    if (delayFade.isOff())
        delay.clearTails();
}
