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
    timeValue = audioParameterValue (tree, ZarvoIds::reverbTime);
    toneValue = audioParameterValue (tree, ZarvoIds::reverbTone);
    mixValue = audioParameterValue (tree, ZarvoIds::reverbMix);
}

void ReverbPedal::prepare (double hostSampleRate)
{
    // The framework's reverb sizes its delay lines as rate × length / 44100 in int arithmetic: above about
    // 1.3 MHz that overflows, and far below 3 kHz some lines get no length at all. Rates outside the
    // range the converters accept run the reverb as if at the nearest rate they do accept.
    reverb = std::make_unique<juce::Reverb>();
    const double rate = juce::jlimit (lowestRate, highestRate, hostSampleRate);
    reverb->setSampleRate (rate);
    preparedRate.store (rate, std::memory_order_relaxed);
    reverbParameters.width = 1.0f;

    swellLength = juce::jmax (1, juce::roundToInt (hostSampleRate * swellSeconds));
    swellPosition = swellLength;
    swellCopy.setSize (2, swellPieceLength);
}

void ReverbPedal::startSwell() noexcept
{
    swellPosition = 0;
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

ReverbPedal::Decay ReverbPedal::decay() const noexcept
{
    const double rate = preparedRate.load (std::memory_order_relaxed);
    if (! (rate > 0.0))
        return {};
    return decayFor (zarvo::effects::valueOf (timeValue), zarvo::effects::valueOf (toneValue),
                     zarvo::effects::valueOf (mixValue), rate);
}

// The framework's reverb is eight parallel combs into four all-pass stages per channel. Each comb feeds back
// roomSize * 0.28 + 0.7 through a one-pole low-pass (damping * 0.4), whose gain at low frequencies is 1: there
// the loop gain is the feedback itself, and the longest comb ((rate * 1640) / 44100 samples, plus the
// low-pass's delay of d / (1 - d) samples) falls slowest. Its input is 0.015 times the sum of the channels; a
// steady broadband signal rings in each comb with a power gain of 1 / (1 - g^2), the eight adding up in
// power; the wet signal comes out at 3 * wetLevel, the dry one at 2 * dryLevel.
ReverbPedal::Decay ReverbPedal::decayFor (float time, float tone, float mix, double rate) noexcept
{
    using zarvo::effects::unitValueOf;
    const auto p = settingsFor (unitValueOf (time), unitValueOf (tone), unitValueOf (mix));
    const double feedback = p.roomSize * 0.28 + 0.7;
    const double damp = p.damping * 0.4;
    const double reverbRate = juce::jlimit (lowestRate, highestRate, rate);
    const int longestComb = ((int) reverbRate * (1617 + 23)) / 44100;

    Decay result;
    result.dryGain = p.dryLevel * dryScaleFactor;
    result.dbPerSecond = -20.0 * std::log10 (feedback) * reverbRate / (longestComb + damp / (1.0 - damp));
    const double wet = 3.0 * p.wetLevel;
    if (wet > 0.0)
        result.wetGainDb = 20.0 * std::log10 (wet * 0.03 * std::sqrt (8.0 / (1.0 - feedback * feedback))) + wetAllowanceDb;
    return result;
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
    if (swellPosition < swellLength)
        processSwelling (buffer, settings.dryLevel * dryScaleFactor);
    else
        processRange (buffer, 0, n);

    if (zarvo::effects::hasNonFinite (buffer))
        reverb->reset();
}

void ReverbPedal::processRange (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (buffer.getNumChannels() >= 2)
        reverb->processStereo (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
    else
        reverb->processMono (buffer.getWritePointer (0, start), n);
}

// The reverb hears its input rise over the swell (so that none of its delay lines, reaching the output 25 to
// 70 ms later, starts with a step), while the dry share the reverb gives back is made up from the copy: the
// result is the reverb's usual dry signal plus a wet signal that grows in smoothly.
void ReverbPedal::processSwelling (juce::AudioBuffer<float>& buffer, float dryGain) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int total = buffer.getNumSamples();
    int start = 0;
    while (start < total && swellPosition < swellLength)
    {
        const int n = juce::jmin (swellPieceLength, total - start, swellLength - swellPosition);
        for (int ch = 0; ch < channels; ++ch)
            swellCopy.copyFrom (ch, 0, buffer, ch, start, n);

        // Sample k of the swell is heard at (k + 1) / length.
        const auto heard = [this] (int i) { return (float) (swellPosition + i + 1) / (float) swellLength; };
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* in = buffer.getWritePointer (ch, start);
            for (int i = 0; i < n; ++i)
                in[i] *= heard (i);
        }

        processRange (buffer, start, n);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = buffer.getWritePointer (ch, start);
            const auto* dry = swellCopy.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] += dryGain * dry[i] * (1.0f - heard (i));
        }
        swellPosition += n;
        start += n;
    }

    if (start < total)
        processRange (buffer, start, total - start);
}

void ReverbPedal::resetOnce()
{
    if (resetDone)
        return;
    if (reverb != nullptr)
        reverb->reset();
    resetDone = true;
}
