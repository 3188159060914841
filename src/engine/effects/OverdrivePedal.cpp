/*
 * Drives the overdrive circuit from the host's drive, tone and level parameters, on channel 0
 * only. prepare must come first: it builds a fresh, mono, unoversampled circuit at the given rate.
 * process then pushes the current knob values and runs the samples through in doubles.
 */
#include "engine/effects/OverdrivePedal.h"

#include "engine/effects/EffectsSupport.h"

void OverdrivePedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    DspAMPWrapperBase<float>::attachParameters (tree);
    driveValue = audioParameterValue (tree, ZarvoIds::odDrive);
    toneValue = audioParameterValue (tree, ZarvoIds::odTone);
    levelValue = audioParameterValue (tree, ZarvoIds::odLevel);
}

void OverdrivePedal::prepare (int blockSize, int sampleRate)
{
    growScratch (blockSize);
    circuit = std::make_unique<ts9>();
    circuit->setSampleRate (sampleRate);
    circuit->setNumChannels (1);
    circuit->updateCoefficients();
}

void OverdrivePedal::process (juce::AudioBuffer<float>& buffer)
{
    if (circuit == nullptr || buffer.getNumChannels() < 1)
        return;

    // Read once per block; a parameter that is not attached reads as 0.
    circuit->setControls ((double) zarvo::effects::valueOf (driveValue), (double) zarvo::effects::valueOf (toneValue),
                          (double) zarvo::effects::valueOf (levelValue));

    zarvo::effects::processInDoubles (*this, buffer,
                                      [this] (double* samples, int count) { circuit->processBlock (samples, count); });
}
