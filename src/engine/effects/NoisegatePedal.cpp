#include "engine/effects/NoisegatePedal.h"

#include "engine/effects/EffectsSupport.h"

#include <cmath>

NoiseGateDetector::NoiseGateDetector (int rate)
    : sampleRate (rate),
      attackCoefficient (std::exp (-1.0 / (0.001 * rate))),
      releaseCoefficient (std::exp (-1.0 / (0.050 * rate)))
{
}

void NoisegatePedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    DspAMPWrapperBase<float>::attachParameters (tree);
    thresholdValue = audioParameterValue (tree, ZarvoIds::ngThreshold);
}

void NoisegatePedal::prepare (int blockSize, int sampleRate)
{
    growScratch (blockSize);
    detector = std::make_unique<NoiseGateDetector> (sampleRate);
}

void NoisegatePedal::followLevel (NoiseGateDetector& d, double sample)
{
    const double v = std::abs (sample * detectorGain);
    const double c = v > d.envelope ? d.attackCoefficient : d.releaseCoefficient;
    d.envelope = (1.0 - c) * v + c * d.envelope;

    // A NaN or infinity would otherwise stay in the envelope for good and silence or blow up everything
    // after it; and an envelope far below any audible level is the same as none (the gain there is 1
    // either way), which keeps hours of silence away from denormal numbers.
    if (! std::isfinite (d.envelope) || d.envelope < 1.0e-15)
        d.envelope = 0.0;
}

double NoisegatePedal::computeGain (NoiseGateDetector& d, double sample)
{
    constexpr double decibelsPerNeper = 8.685889638065037; // 20 / ln 10
    constexpr double nepersPerDecibel = 0.1151292546497;   // ln 10 / 20

    followLevel (d, sample);

    const double level = decibelsPerNeper * std::log (std::abs (d.envelope));
    if (std::isinf (level))
        return 1.0; // digital silence: no level to expand from

    const double expanded = level > -110.0 ? level / d.ratio : level;
    // 10^((L - L2) / 20) taken as one exponential: the quotient of two would be 0/0 far down.
    return std::exp ((level - expanded) * nepersPerDecibel);
}

void NoisegatePedal::process (juce::AudioBuffer<float>& buffer)
{
    if (detector == nullptr || buffer.getNumChannels() < 1)
        return;

    auto& d = *detector;
    d.ratio = 2.0 * (double) zarvo::effects::valueOf (thresholdValue) + 1.0;

    zarvo::effects::processInDoubles (*this, buffer, [&d] (double* samples, int count) {
        for (int i = 0; i < count; ++i)
            samples[i] *= computeGain (d, samples[i]);
    });
}

void NoisegatePedal::followLevel (const juce::AudioBuffer<float>& buffer)
{
    if (detector == nullptr || buffer.getNumChannels() < 1)
        return;

    auto& d = *detector;
    const float* samples = buffer.getReadPointer (0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        followLevel (d, (double) samples[i]);
}
