#include "engine/effects/LofiDelayLine.h"

#include "engine/effects/EffectsSupport.h"

#include <cmath>
#include <utility>

namespace
{
// A ramped block that runs past the end of the circular buffer is done in two parts: how many samples
// fit before the wrap, and the ramp's gain at the wrap.
std::pair<int, float> splitAtWrap (int length, int position, int numSamples, float startGain, float endGain) noexcept
{
    const int beforeWrap = juce::jmin (numSamples, length - position);
    const float gainAtWrap = beforeWrap == numSamples
                                 ? endGain
                                 : startGain + (endGain - startGain) * ((float) beforeWrap / (float) numSamples);
    return { beforeWrap, gainAtWrap };
}
} // namespace

LofiDelayLine::LofiDelayLine (ConvolutionLoader& queue,
                              std::atomic<float>* feedback,
                              std::atomic<float>* time,
                              std::atomic<float>* mix,
                              LofiResponseData responseData)
    : feedbackValue (feedback),
      timeValue (time),
      mixValue (mix),
      inputConvolution (&queue),
      feedbackConvolution (&queue),
      response (responseData)
{
}

void LofiDelayLine::prepare (double rate, int blockSize, int channels)
{
    if ((int) rate <= 1 || blockSize <= 0 || channels <= 0)
        return;

    sampleRate = (double) (int) rate;
    numChannels = channels;
    maximumBlockSize = blockSize;

    delayBuffer.setSize (channels, (int) (sampleRate + 0.5) + blockSize);
    delayBuffer.clear();
    readBuffer.setSize (channels, blockSize);
    readBuffer.clear();
    workBuffer.setSize (channels, blockSize);
    workBuffer.clear();

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    for (auto* convolution : { &inputConvolution, &feedbackConvolution })
    {
        convolution->prepare (spec);
        if (response.isValid())
            convolution->loadImpulseResponse (response.data, response.size, juce::dsp::Convolution::Stereo::no,
                                              juce::dsp::Convolution::Trim::no, 0,
                                              juce::dsp::Convolution::Normalise::yes);
        convolution->reset();
    }

    lastReadPosition = -1;
    isClean = true;
    responseReady = false;
    inputSwellLength = juce::jmax (1, juce::roundToInt (sampleRate * inputSwellSeconds));
    inputSwellDone = inputSwellLength;
}

bool LofiDelayLine::takeOverResponse (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Until the loader thread has delivered the response, each convolution passes its input through
    // unfiltered, and with the +4 dB of every pass the loop would grow at full feedback. The line waits:
    // running the convolutions lets them swap in whatever has arrived; once both have the response,
    // their cross-fade from the pass-through is cut short and the line starts.
    const juce::dsp::AudioBlock<const float> in (buffer.getArrayOfReadPointers(), 1, 0, (size_t) numSamples);
    juce::dsp::AudioBlock<float> out (workBuffer.getArrayOfWritePointers(), 1, 0, (size_t) numSamples);
    inputConvolution.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    feedbackConvolution.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));

    if (inputConvolution.getCurrentIRSize() > 1 && feedbackConvolution.getCurrentIRSize() > 1)
    {
        inputConvolution.reset();
        feedbackConvolution.reset();
        responseReady = true;
    }
    return responseReady;
}

void LofiDelayLine::clearTails()
{
    if (isClean)
        return;

    isClean = true;
    inputConvolution.reset();
    feedbackConvolution.reset();
    if (! delayBuffer.hasBeenCleared())
        delayBuffer.clear();
}

int LofiDelayLine::readPositionFor (float time) const
{
    const float milliseconds = juce::jlimit (0.0f, 1.0f, time) * 1000.0f;
    int position = (int) std::nearbyint ((double) writePosition - (double) milliseconds * sampleRate / 1000.0);
    if (position < 0)
        position += delayBuffer.getNumSamples();
    return position;
}

void LofiDelayLine::writeBlock (float startGain, float endGain, const juce::AudioBuffer<float>& source,
                                int numSamples, int sourceChannel, int destChannel, int position, bool replace)
{
    auto& convolution = replace ? inputConvolution : feedbackConvolution;
    const juce::dsp::AudioBlock<const float> in (source.getArrayOfReadPointers() + sourceChannel, 1, 0,
                                                 (size_t) numSamples);
    juce::dsp::AudioBlock<float> out (workBuffer.getArrayOfWritePointers() + sourceChannel, 1, 0,
                                      (size_t) numSamples);
    convolution.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    workBuffer.applyGain (sourceChannel, 0, numSamples, passGain);

    const float* filtered = workBuffer.getReadPointer (sourceChannel);
    const auto [beforeWrap, gainAtWrap] = splitAtWrap (delayBuffer.getNumSamples(), position, numSamples, startGain, endGain);

    if (replace)
    {
        delayBuffer.copyFromWithRamp (destChannel, position, filtered, beforeWrap, startGain, gainAtWrap);
        if (beforeWrap < numSamples)
            delayBuffer.copyFromWithRamp (destChannel, 0, filtered + beforeWrap, numSamples - beforeWrap,
                                          gainAtWrap, endGain);
    }
    else
    {
        delayBuffer.addFromWithRamp (destChannel, position, filtered, beforeWrap, startGain, gainAtWrap);
        if (beforeWrap < numSamples)
            delayBuffer.addFromWithRamp (destChannel, 0, filtered + beforeWrap, numSamples - beforeWrap,
                                         gainAtWrap, endGain);
    }
}

void LofiDelayLine::readBlock (float startGain, float endGain, juce::AudioBuffer<float>& dest, int numSamples,
                               int sourceChannel, int destChannel, int position, bool replace)
{
    const float* line = delayBuffer.getReadPointer (sourceChannel);
    const auto [beforeWrap, gainAtWrap] = splitAtWrap (delayBuffer.getNumSamples(), position, numSamples, startGain, endGain);

    if (replace)
    {
        dest.copyFromWithRamp (destChannel, 0, line + position, beforeWrap, startGain, gainAtWrap);
        if (beforeWrap < numSamples)
            dest.copyFromWithRamp (destChannel, beforeWrap, line, numSamples - beforeWrap, gainAtWrap, endGain);
    }
    else
    {
        dest.addFromWithRamp (destChannel, 0, line + position, beforeWrap, startGain, gainAtWrap);
        if (beforeWrap < numSamples)
            dest.addFromWithRamp (destChannel, beforeWrap, line, numSamples - beforeWrap, gainAtWrap, endGain);
    }
}

void LofiDelayLine::process (juce::AudioBuffer<float>& buffer)
{
    if (! isPrepared())
        return;

    const int n = juce::jmin (buffer.getNumSamples(), maximumBlockSize);
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    if (n <= 0 || channels <= 0)
        return;

    if (! responseReady && ! takeOverResponse (buffer, n))
        return;

    // A line that starts from silence hears its input swell in: a repeat that began with a step of the
    // ringing note would click, the response softening it only a little.
    if (isClean)
        inputSwellDone = 0;
    isClean = false;
    const float feedback = zarvo::effects::valueOf (feedbackValue);
    const float time = zarvo::effects::valueOf (timeValue);

    for (int c = 0; c < channels; ++c)
        readBuffer.copyFrom (c, 0, buffer, c, 0, n);
    if (inputSwellDone < inputSwellLength)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* in = readBuffer.getWritePointer (c);
            for (int i = 0; i < n && inputSwellDone + i < inputSwellLength; ++i)
                in[i] *= (float) (inputSwellDone + i + 1) / (float) inputSwellLength;
        }
        inputSwellDone = juce::jmin (inputSwellLength, inputSwellDone + n);
    }

    // The block, filtered, enters the line.
    for (int c = 0; c < channels; ++c)
        writeBlock (1.0f, 1.0f, readBuffer, n, c, c, writePosition, true);

    // A new delay time cross-fades from the old read position to the new one within this block. The
    // filters keep their state: both still see continuous signals (the dry input, the cross-faded
    // read), and clearing them would cut their 10 ms tails into a click heard one delay later.
    const int position = readPositionFor (time);
    if (lastReadPosition >= 0)
        for (int c = 0; c < channels; ++c)
            readBlock (1.0f, position == lastReadPosition ? 1.0f : 0.0f, readBuffer, n, c, c, lastReadPosition, true);

    if (position != lastReadPosition)
    {
        const bool hadPreviousRead = lastReadPosition >= 0;
        for (int c = 0; c < channels; ++c)
            readBlock (0.0f, 1.0f, readBuffer, n, c, c, position, ! hadPreviousRead);
    }

    // The delayed block, filtered again, is fed back, ramping from last block's feedback to this one's.
    for (int c = 0; c < channels; ++c)
        writeBlock (lastFeedback, feedback, readBuffer, n, c, c, writePosition, false);
    lastFeedback = feedback;

    const int length = delayBuffer.getNumSamples();
    writePosition += n;
    if (writePosition >= length)
        writePosition -= length;
    lastReadPosition = position + n;
    if (lastReadPosition >= length)
        lastReadPosition -= length;

    const float mix = zarvo::effects::valueOf (mixValue);
    for (int c = 0; c < channels; ++c)
        buffer.addFrom (c, 0, readBuffer, c, 0, n, mix);

    // Nothing inside the loop limits what circulates: a NaN or infinity that entered the line (the
    // output shows it, since the input is part of it) would ring for ever.
    for (int c = 0; c < channels; ++c)
        if (zarvo::effects::hasNonFinite (buffer.getReadPointer (c), n))
        {
            isClean = false;
            clearTails();
            break;
        }
}
