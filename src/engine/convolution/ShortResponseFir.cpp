#include "engine/convolution/ShortResponseFir.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>

namespace
{
// y[i] = sum over j of taps[j] * x[i + j], for i in 0..n: `taps` is the response reversed and x starts
// length - 1 samples before the first output's own input sample. Every output adds its products in the
// same order (j rising) with one accumulator, whichever branch computes it, so a sample's value does not
// depend on where it falls in a block.
void directConvolution (const float* taps, int length, const float* x, float* y, int n) noexcept
{
    int i = 0;

#if defined(__GNUC__) || defined(__clang__)
    // Sixteen outputs at a time in four vector registers: one input load, one multiply and one add per tap
    // and register, no store until the sums are complete.
    using Vector = float __attribute__ ((vector_size (16)));
    constexpr int lanes = 4;
    const auto load = [] (const float* p) noexcept {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    };

    constexpr int registers = 4;
    for (; i + lanes * registers <= n; i += lanes * registers)
    {
        Vector sum[registers] = {};
        for (int j = 0; j < length; ++j)
        {
            const float c = taps[j];
            const Vector tap = { c, c, c, c };
            const float* in = x + i + j;
            for (int r = 0; r < registers; ++r)
                sum[r] += tap * load (in + lanes * r);
        }
        std::memcpy (y + i, sum, sizeof (sum));
    }

    for (; i + lanes <= n; i += lanes)
    {
        Vector sum = {};
        for (int j = 0; j < length; ++j)
        {
            const float c = taps[j];
            sum += Vector { c, c, c, c } * load (x + i + j);
        }
        std::memcpy (y + i, &sum, sizeof (sum));
    }
#endif

    for (; i < n; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < length; ++j)
            sum += taps[j] * x[i + j];
        y[i] = sum;
    }
}
} // namespace

std::unique_ptr<ShortResponseFir::Response> ShortResponseFir::readResponse (const void* data, int size)
{
    auto response = std::make_unique<Response>();
    if (data == nullptr || size <= 0)
        return response;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxTaps
        || reader->numChannels == 0)
        return response;

    const int length = (int) reader->lengthInSamples;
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
        directConvolution (response.reversedTaps.data(), length, history + historyLength - (length - 1), io, n);
        std::memmove (history, history + n, (size_t) historyLength * sizeof (float));
    }
}
