#include "engine/effects/OverdrivePedal.h"

#include "engine/effects/EffectsSupport.h"

void OverdrivePedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    DspAMPWrapperBase<float>::attachParameters (tree);
    driveValue = tree->getRawParameterValue (ZarvoIds::odDrive);
    toneValue = tree->getRawParameterValue (ZarvoIds::odTone);
    levelValue = tree->getRawParameterValue (ZarvoIds::odLevel);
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

    circuit->setControls ((double) zarvo::effects::valueOf (driveValue), (double) zarvo::effects::valueOf (toneValue),
                          (double) zarvo::effects::valueOf (levelValue));

    float* samples = buffer.getWritePointer (0);
    const int total = buffer.getNumSamples();
    for (int start = 0; start < total; start += scratchSize)
    {
        const int count = juce::jmin (scratchSize, total - start);
        double* work = scratch.get();
        for (int i = 0; i < count; ++i)
            work[i] = (double) samples[start + i];
        circuit->processBlock (work, count);
        for (int i = 0; i < count; ++i)
            samples[start + i] = (float) work[i];
    }
}
