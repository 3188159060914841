#include "engine/effects/ChorusPedal.h"

#include "engine/effects/EffectsSupport.h"

ChorusPedal::ChorusPedal()
{
    makeUpGain.setRampDurationSeconds (0.0);
}

void ChorusPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    rateValue = audioParameterValue (tree, ZarvoIds::chorusRate);
    depthValue = audioParameterValue (tree, ZarvoIds::chorusDepth);
    mixValue = audioParameterValue (tree, ZarvoIds::chorusMix);
}

void ChorusPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    chorus.prepare (spec);
    makeUpGain.prepare (spec);
    wetDelaySamples = (int) std::ceil (spec.sampleRate * wetDelaySeconds);
    samplesSinceRestart = wetDelaySamples;
}

void ChorusPedal::restart()
{
    // With the mix at 0 when the framework chorus resets, its mixer starts from the dry signal alone.
    chorus.setMix (0.0f);
    chorus.reset();
    samplesSinceRestart = 0;
}

float ChorusPedal::rateInHz (float knob)
{
    const double r = knob;
    return (float) (r >= 0.5 ? 1.0 + 8.0 * (r - 0.5) : 0.1 + 1.8 * r);
}

void ChorusPedal::process (juce::AudioBuffer<float>& buffer)
{
    const float mix = zarvo::effects::valueOf (mixValue);

    chorus.setCentreDelay (20.0f);
    chorus.setFeedback (0.0f);
    chorus.setRate (rateInHz (zarvo::effects::valueOf (rateValue)));
    chorus.setDepth (0.1f + 0.1f * zarvo::effects::valueOf (depthValue));
    // After a restart the wet signal waits until the delay line holds the signal it reads, then swells in
    // with the framework mixer's ramp.
    const bool wetReady = samplesSinceRestart >= wetDelaySamples;
    chorus.setMix (wetReady ? 0.5f * mix : 0.0f);
    if (! wetReady)
        samplesSinceRestart += buffer.getNumSamples();
    makeUpGain.setGainDecibels (2.0f * mix);

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    chorus.process (context);
    makeUpGain.process (context);

    if (zarvo::effects::hasNonFinite (buffer))
        chorus.reset();
}
