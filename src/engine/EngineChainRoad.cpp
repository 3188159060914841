// The rate-conversion road of the engine chain: preparation of the converters and the internal buffer,
// and the way one host block travels through the 48 kHz stages.

#include "engine/EngineChain.h"

#include <cmath>

int EngineChain::computeInternalBlockSize (double hostRate, int hostBlockSize)
{
    if (hostRate <= 0.0)
        return std::max (hostBlockSize, 0) + 1;
    return (int) std::ceil (std::max (hostBlockSize, 0) * internalRate / hostRate) + 1;
}

int EngineChain::computeStageBlockSize (int internalSamples) noexcept
{
    return std::clamp (internalSamples, 0, maxStageBlockSize);
}

juce::dsp::ProcessSpec EngineChain::getInternalSpec() const noexcept
{
    return { internalRate, (juce::uint32) std::max (stageBlockSize, 0), 1 };
}

int EngineChain::getLatencySamples() const noexcept
{
    return conversionLatency + juce::roundToInt (getStageLatency() * rateRatio);
}

void EngineChain::prepareConversion (double hostRate, int hostBlockSize)
{
    internalBlockSize = computeInternalBlockSize (hostRate, hostBlockSize);
    stageBlockSize = computeStageBlockSize (internalBlockSize);
    if (stageBlockSize > internalBuffer.getNumSamples())
        internalBuffer.setSize (1, stageBlockSize);

    const int rate = (int) hostRate;
    const int internal = (int) internalRate;
    // Every preparation makes new converters; one with the settings of the last has nothing new to say.
    const bool sameAsLast = rate == preparedRate && hostBlockSize == preparedBlockSize;
    preparedRate = rate;
    preparedBlockSize = hostBlockSize;

    upConverter = std::make_shared<StrippedSampler>();
    upConverter->setup (rate, internal);
    downConverter = std::make_shared<StrippedSampler>();
    downConverter->setup (internal, rate);
    rateRatio = hostRate / internalRate;

    conversionLatency = 0;
    hostPieceLimit = std::max (hostBlockSize, 1);
    convertedOutput.prepare (0, 0);
    if (! convertsRate())
        return;

    if (! upConverter->isActive() || ! downConverter->isActive())
    {
        if (! sameAsLast)
            juce::Logger::writeToLog ("WARNING: " + juce::String (rate) + " Hz cannot be converted to and from "
                                      + juce::String (internal) + " Hz; the output stays silent");
        return;
    }

    if (! sameAsLast
        && (upConverter->getMode() == StrippedSampler::Mode::variableRatio
            || downConverter->getMode() == StrippedSampler::Mode::variableRatio))
        juce::Logger::writeToLog ("WARNING: " + juce::String (rate) + " Hz has no fixed-ratio conversion to "
                                  + juce::String (internal) + " Hz; using the variable-ratio converter");

    // Both converters start centred on the first real sample, so the road's only delay is the look-ahead
    // each filter needs: half the up-converter's length in host samples, half the down-converter's length
    // in 48 kHz samples. Delivering that many host samples late lets every block, of any size, be
    // answered in full.
    upConverter->alignToFirstInput();
    downConverter->alignToFirstInput();
    conversionLatency = upConverter->inpsize() / 2
                        + (int) std::ceil ((downConverter->inpsize() / 2) * hostRate / internalRate);

    // A piece adds at most its own length (plus the converters' rounding) to what waits from before.
    convertedOutput.prepare (conversionLatency + hostPieceLimit + 64, conversionLatency);
}

// Only the first piece of a block carries the block's MIDI; the stages may write into what they get.
juce::MidiBuffer& EngineChain::emptyMidi() noexcept
{
    noMidi.clear();
    return noMidi;
}

void EngineChain::processHostBlock (float* samples, int numSamples, juce::MidiBuffer& midi)
{
    processHostBlock (samples, numSamples, midi,
                      [] (void* chain, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& blockMidi) {
                          static_cast<EngineChain*> (chain)->processChain (buffer, blockMidi);
                      },
                      this);
}

void EngineChain::processHostBlock (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages, void* context)
{
    if (numSamples <= 0)
        return;

    if (! convertsRate())
    {
        processInPlace (samples, numSamples, midi, stages, context);
        return;
    }

    if (upConverter == nullptr || downConverter == nullptr || ! upConverter->isActive() || ! downConverter->isActive())
    {
        juce::FloatVectorOperations::clear (samples, numSamples);
        return;
    }

    // Hosts may send more than they announced: longer blocks go through in announced-size pieces.
    for (int offset = 0; offset < numSamples; offset += hostPieceLimit)
        processConvertedPiece (samples + offset, std::min (hostPieceLimit, numSamples - offset),
                               offset == 0 ? midi : emptyMidi(), stages, context);
}

void EngineChain::processInPlace (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages, void* context)
{
    // Blocks longer than the stages' bound go through in pieces (just above 48000 Hz a block can also be a
    // few samples longer than the internal block size).
    const int piece = stageBlockSize > 0 ? stageBlockSize : numSamples;
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        float* start = samples + offset;
        juce::AudioBuffer<float> view (&start, 1, std::min (piece, numSamples - offset));
        stages (context, view, offset == 0 ? midi : emptyMidi());
    }
}

void EngineChain::processConvertedPiece (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages,
                                         void* context)
{
    auto& up = *upConverter;
    auto& down = *downConverter;
    float* internal = internalBuffer.getWritePointer (0);

    // Everything the up-converter cannot place in one stage piece stays offered and goes round again, so no
    // input sample is dropped; the converters keep their filter state from piece to piece.
    StageLap lap (stageClock);
    up.inp_data = samples;
    up.inp_count = (unsigned int) numSamples;
    bool firstChunk = true;
    while (up.inp_count > 0)
    {
        up.out_data = internal;
        up.out_count = (unsigned int) stageBlockSize;
        up.process();
        lap (StageClock::rateConversion);
        const int produced = stageBlockSize - (int) up.out_count;
        if (produced <= 0)
            break;

        juce::AudioBuffer<float> view (&internal, 1, produced);
        stages (context, view, firstChunk ? midi : emptyMidi());
        lap.restart();
        firstChunk = false;

        down.inp_data = internal;
        down.inp_count = (unsigned int) produced;
        while (down.inp_count > 0 && convertedOutput.freeSpace() > 0)
        {
            down.out_data = convertedOutput.writePointer();
            down.out_count = (unsigned int) convertedOutput.freeSpace();
            down.process();
            convertedOutput.commit (convertedOutput.freeSpace() - (int) down.out_count);
        }
        lap (StageClock::rateConversion);
    }

    convertedOutput.pop (samples, numSamples);
    lap (StageClock::rateConversion);
}
