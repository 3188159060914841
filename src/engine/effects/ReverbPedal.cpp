#include "engine/effects/ReverbPedal.h"

#include "engine/effects/EffectsSupport.h"

ReverbPedal::ReverbPedal()
{
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
}

void ReverbPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    timeValue = tree->getRawParameterValue (ZarvoIds::reverbTime);
    toneValue = tree->getRawParameterValue (ZarvoIds::reverbTone);
    mixValue = tree->getRawParameterValue (ZarvoIds::reverbMix);
}

void ReverbPedal::prepare (double hostSampleRate)
{
    // The framework's reverb sizes its delay lines as rate × length / 44100 in int arithmetic: above about
    // 1.3 MHz that overflows, and far below 3 kHz some lines get no length at all. Rates outside the
    // range the converters accept run the reverb as if at the nearest rate they do accept.
    reverb = std::make_unique<juce::Reverb>();
    reverb->setSampleRate (juce::jlimit (lowestRate, highestRate, hostSampleRate));
    reverbParameters.width = 1.0f;
}

juce::Reverb::Parameters ReverbPedal::settingsFor (float time, float tone, float mix)
{
    juce::Reverb::Parameters p;
    p.roomSize = time;
    p.damping = std::abs (tone - 1.0f);
    p.wetLevel = mix * 0.5f;
    p.dryLevel = 0.5f - mix * 0.5f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

void ReverbPedal::process (juce::AudioBuffer<float>& buffer)
{
    if (reverb == nullptr || buffer.getNumChannels() < 1)
        return;

    resetDone = false;
    const auto settings = settingsFor (zarvo::effects::valueOf (timeValue), zarvo::effects::valueOf (toneValue),
                                       zarvo::effects::valueOf (mixValue));
    reverbParameters.roomSize = settings.roomSize;
    reverbParameters.damping = settings.damping;
    reverbParameters.wetLevel = settings.wetLevel;
    reverbParameters.dryLevel = settings.dryLevel;
    reverb->setParameters (reverbParameters);

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() >= 2)
        reverb->processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    else
        reverb->processMono (buffer.getWritePointer (0), n);

    if (zarvo::effects::hasNonFinite (buffer))
        reverb->reset();
}

void ReverbPedal::resetOnce()
{
    if (resetDone)
        return;
    if (reverb != nullptr)
        reverb->reset();
    resetDone = true;
}
