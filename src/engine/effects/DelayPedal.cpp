#include "engine/effects/DelayPedal.h"

#include "engine/ProcessorInterfaces.h"
#include "engine/dsp/FastFourierTransform.h"
#include "engine/effects/EffectsSupport.h"

#include <cmath>

namespace
{
// The largest magnitude of a response's frequency response, read off a transform long enough (eight times the
// response, zero-padded) to catch its peak between the bins.
float peakGainOf (const juce::AudioBuffer<float>& response)
{
    const int length = response.getNumSamples();
    if (length <= 0)
        return 0.0f;
    int size = 1024;
    while (size < 8 * length)
        size *= 2;

    std::vector<float> input ((size_t) size, 0.0f), re ((size_t) size / 2 + 1), im ((size_t) size / 2 + 1);
    std::copy (response.getReadPointer (0), response.getReadPointer (0) + length, input.begin());
    zarvo::fft::RealTransform transform (size);
    transform.forward (input.data(), re.data(), im.data());

    float peak = 0.0f;
    for (size_t k = 0; k < re.size(); ++k)
        peak = juce::jmax (peak, std::hypot (re[k], im[k]));
    return peak;
}

float limitedValue (const std::atomic<float>* value) noexcept
{
    return zarvo::effects::unitValueOf (zarvo::effects::valueOf (value));
}
} // namespace

DelayPedal::DelayPedal() : response (getBuiltInLofiResponse()) {}

// The response as the line's convolutions play it (at the line's rate, normalised): its loudest frequency sets
// how fast a loop at full feedback dies away.
void DelayPedal::measureResponse (double sampleRate)
{
    const auto played = PartitionedConvolution::responseAsPlayed (response.data, response.size, sampleRate,
                                                                  PartitionedConvolution::Normalise::yes);
    passTail.store (ResponseTail::of (played, sampleRate));
    loopPassGain.store (LofiDelayLine::passGain * peakGainOf (played), std::memory_order_relaxed);
}

DelayPedal::Repeats DelayPedal::repeats() const noexcept
{
    Repeats result;
    const double pass = lineMade.load (std::memory_order_acquire) ? getPassGain() : 0.0;
    const double mix = limitedValue (mixValue);
    const double period = limitedValue (timeValue);
    // With no time between writing and reading, what is fed back is written over before it is read again.
    if (! (pass > 0.0) || ! (mix > 0.0) || ! (period > 0.0))
        return result;

    const double loop = limitedValue (feedbackValue) * pass;
    result.periodSeconds = period;
    result.dbPerSecond = loop > 0.0 ? -20.0 * std::log10 (loop) / period : std::numeric_limits<double>::infinity();
    result.levelDb = loop < 1.0 ? 20.0 * std::log10 (mix * pass / (1.0 - loop)) : std::numeric_limits<double>::infinity();
    return result;
}

void DelayPedal::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    ZarvoDspBase<float>::attachParameters (tree);
    feedbackValue = audioParameterValue (tree, ZarvoIds::dlyFeedback);
    mixValue = audioParameterValue (tree, ZarvoIds::dlyMix);
    timeValue = audioParameterValue (tree, ZarvoIds::dlyTime);
}

void DelayPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    lineMade.store (false, std::memory_order_release);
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

    measureResponse (spec.sampleRate);
    delayLine = std::make_unique<LofiDelayLine> (queueOwner->getConvolutionQueue(), feedbackValue, timeValue,
                                                 mixValue, response);
    delayLine->prepare (spec.sampleRate, (int) spec.maximumBlockSize, (int) spec.numChannels);
    lineMade.store (delayLine->isPrepared(), std::memory_order_release);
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
