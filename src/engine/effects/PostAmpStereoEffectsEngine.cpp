#include "engine/effects/PostAmpStereoEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PostAmpStereoEffectsEngine::PostAmpStereoEffectsEngine (juce::AudioProcessorValueTreeState* tree)
    : EffectsEngineBase (tree)
{
    reverb.attachParameters (tree);
    reverbOnValue = audioParameterValue (tree, ZarvoIds::reverbOn);
}

void PostAmpStereoEffectsEngine::prepare (double hostSampleRate)
{
    reverb.prepare (hostSampleRate);
    // A preparation starts the stream afresh: the reverb is at once where its switch is.
    reverbFade.prepare (hostSampleRate, fadePieceLength, 2);
    reverbFade.jumpTo (effectsOn() && pedalSwitchOn (reverbOnValue));
}

void PostAmpStereoEffectsEngine::process (juce::AudioBuffer<float>& hostBuffer)
{
    const bool on = effectsOn() && pedalSwitchOn (reverbOnValue);
    if (on && reverbFade.isOff())
        reverb.startSwell();

    if (hostBuffer.getNumChannels() > 0)
    {
        // The reverb works on the first two channels; a fade needs only those.
        const auto block = juce::dsp::AudioBlock<float> (hostBuffer).getSubsetChannelBlock (0, (size_t) juce::jmin (2, hostBuffer.getNumChannels()));
        zarvo::effects::processSwitched (reverbFade, block, on, reverb);
    }

    // Once faded out, the tails are cleared (once); switched in again the reverb starts from silence.
    if (reverbFade.isOff())
        reverb.resetOnce();
}
