/*
 * Reads a short audio file into reversed taps and plays them as a direct FIR filter, in place on
 * each block. prepare must come before process: it sizes a per-channel work buffer of
 * historyLength past samples followed by room for one piece. Each piece is copied in after the
 * history, convolved starting from the history's last length-1 samples, and the history is then
 * shifted on. The output is therefore the same however the input is cut into blocks.
 */
#include "engine/convolution/ShortResponseFir.h"

#include "engine/convolution/DirectConvolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<ShortResponseFir::Response> ShortResponseFir::readResponse (const void* data, int size)
{
    auto response = std::make_unique<Response>();
    if (data == nullptr || size <= 0)
        return response;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
    // An empty file, or one longer than maxTaps, gives the empty response, which process leaves
    // unplayed.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxTaps
        || reader->numChannels == 0)
        return response;

    const int length = (int) reader->lengthInSamples;
    // At most two channels are read, though only the first becomes taps.
    juce::AudioBuffer<float> samples (juce::jlimit (1, 2, (int) reader->numChannels), length);
    if (! reader->read (samples.getArrayOfWritePointers(), samples.getNumChannels(), 0, length))
        return response;

    const float* first = samples.getReadPointer (0);
    response->reversedTaps.assign (first, first + length);
    std::reverse (response->reversedTaps.begin(), response->reversedTaps.end());
    response->sampleRate = reader->sampleRate;
    return response;
}

void ShortResponseFir::prepare (const juce::dsp::ProcessSpec& spec, int longestResponse)
{
    // A response of L taps needs the previous L-1 inputs; for example, 64 taps keep 63 samples of
    // history.
    historyLength = juce::jmax (0, longestResponse - 1);
    pieceSize = (int) spec.maximumBlockSize;
    work.setSize ((int) spec.numChannels, historyLength + pieceSize);
    reset();
}

void ShortResponseFir::reset() noexcept
{
    work.clear();
}

void ShortResponseFir::process (const Response& response, juce::dsp::AudioBlock<float> block) noexcept
{
    // A response longer than the history was sized for is refused, because its window would start
    // before the buffer.
    if (pieceSize <= 0 || response.length() == 0 || response.length() > historyLength + 1)
        return;

    const auto total = block.getNumSamples();
    for (size_t start = 0; start < total; start += (size_t) pieceSize)
        processPiece (response, block.getSubBlock (start, juce::jmin ((size_t) pieceSize, total - start)));
}

void ShortResponseFir::processPiece (const Response& response, juce::dsp::AudioBlock<float> piece) noexcept
{
    const int n = (int) piece.getNumSamples();
    const int length = response.length();
    const auto channels = juce::jmin (piece.getNumChannels(), (size_t) work.getNumChannels());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        float* history = work.getWritePointer ((int) channel);
        float* io = piece.getChannelPointer (channel);

        std::memcpy (history + historyLength, io, (size_t) n * sizeof (float));
        // The window starts length-1 samples before the piece; for example, 48 taps with 63
        // samples of history start at offset 16, so each output sees its own input and the 47
        // before it.
        zarvo::directConvolution (response.reversedTaps.data(), length, history + historyLength - (length - 1), io, n);
        // Keeps the newest historyLength samples for the next piece; memmove is needed because the
        // ranges overlap whenever n is less than historyLength.
        std::memmove (history, history + n, (size_t) historyLength * sizeof (float));
    }
}
