#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// A short impulse response played by direct convolution (a plain FIR filter). A block-FFT convolution pays for
// two transforms of twice the block length whatever the response, which for a few dozen taps costs many times
// the multiply-adds themselves. The output is what the framework convolution gives for the same response
// loaded without normalisation or trimming (zero latency, the same samples), to float rounding.
class ShortResponseFir
{
public:
    // The longest response played directly. Measured with `ZarvoBench --short-responses` on the project's FFT:
    // a 64-tap response costs about 6 ns per sample played directly against about 20 through the framework
    // convolution at 128-sample blocks (11 at 512-sample blocks); the two meet near 250 taps at 128-sample
    // blocks and near 150 at 512. The limit keeps a clear margin below that; the responses played here are
    // 48 samples long.
    static constexpr int maxTaps = 64;

    // One response, read on the message thread and never changed once handed to the audio thread.
    struct Response
    {
        // h[L-1] .. h[0]: each output sample is then one forward dot product with the input.
        std::vector<float> reversedTaps;
        double sampleRate = 0.0;

        int length() const noexcept { return (int) reversedTaps.size(); }
    };

    // Message thread. An audio file in memory, read as the framework convolution reads it: the first channel,
    // every sample, at the file's own rate, no gain. The response is empty (length 0) when the data does not
    // read as audio, holds no sample, or is longer than maxTaps: such a response is not played directly.
    static std::unique_ptr<Response> readResponse (const void* data, int size);

    // Preparation: input history for spec.numChannels channels and responses of up to `longestResponse`
    // samples, and work room for spec.maximumBlockSize samples, cleared. (Only a measurement plays responses
    // longer than maxTaps.)
    void prepare (const juce::dsp::ProcessSpec& spec, int longestResponse = maxTaps);

    // Audio thread or preparation: forgets the input, so the next block starts with a clean tail.
    void reset() noexcept;

    // Audio thread, in place, on up to the prepared number of channels. Blocks longer than the prepared size
    // run in pieces; how a signal is cut into blocks does not change a single output bit. Nothing before
    // preparation, or for an empty response or one longer than prepared for.
    void process (const Response& response, juce::dsp::AudioBlock<float> block) noexcept;

private:
    void processPiece (const Response& response, juce::dsp::AudioBlock<float> piece) noexcept;

    // Per channel: the last historyLength input samples, then room for one piece of input.
    juce::AudioBuffer<float> work;
    int historyLength = 0;
    int pieceSize = 0;
};
