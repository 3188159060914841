#include "engine/effects/DelayPedal.h"

#include "engine/ProcessorInterfaces.h"

DelayPedal::DelayPedal() : response (getBuiltInLofiResponse()) {}

void DelayPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    feedbackValue = audioParameterValue (tree, ZarvoIds::dlyFeedback);
    mixValue = audioParameterValue (tree, ZarvoIds::dlyMix);
    timeValue = audioParameterValue (tree, ZarvoIds::dlyTime);
}

void DelayPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    delayLine.reset();
    if (parameters == nullptr)
        return;

    auto* queueOwner = dynamic_cast<ConvolutionQueueInterface*> (&parameters->processor);
    if (queueOwner == nullptr)
    {
        juce::Logger::writeToLog ("WARNING: the delay has no convolution queue and stays off\n");
        return;
    }

    // Without its response the line would repeat unfiltered at +4 dB and run away at full feedback.
    if (! response.isValid())
    {
        juce::Logger::writeToLog ("WARNING: delay response zarvo_delay_lofi_ir_10ms.wav not found, the delay stays off\n");
        return;
    }

    delayLine = std::make_unique<LofiDelayLine> (queueOwner->getConvolutionQueue(), feedbackValue, timeValue,
                                                 mixValue, response);
    delayLine->prepare (spec.sampleRate, (int) spec.maximumBlockSize, (int) spec.numChannels);
}

void DelayPedal::process (juce::AudioBuffer<float>& buffer)
{
    if (delayLine != nullptr)
        delayLine->process (buffer);
}

void DelayPedal::clearTails()
{
    if (delayLine != nullptr)
        delayLine->clearTails();
}
