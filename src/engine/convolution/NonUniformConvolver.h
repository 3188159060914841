#pragma once

#include "engine/dsp/FastFourierTransform.h"

#include <memory>
#include <vector>

// Zero-latency convolution of one channel with a fixed response, at a cost per sample that does not depend on
// how the signal is cut into calls.
//
// A block convolution prepared for the longest call transforms that whole block at every call, however few
// samples the call brings: small calls multiply its cost. Here the response is split instead: its first
// headLength taps are played directly (a plain FIR filter, which needs no block), and the rest in levels of
// frequency-domain partitions whose blocks grow along the response. A level of block B holds the part of the
// response that starts B or more samples in, so its result for the next B samples is complete as soon as the
// current B input samples are in: each level transforms once per B input samples, whatever the calls, and the
// output is the plain convolution, without delay, to float rounding. Every level but the first starts two of
// its blocks into the response or later, so its result for a block is needed only a block after its input is
// in: its work is spread evenly over the calls of that block instead of falling into the one call that
// completes the input, and no call pays for more samples' work than it brings (plus the smallest level's).
class NonUniformConvolver
{
public:
    // The taps played directly; also the smallest level's block.
    static constexpr int headLength = 64;
    // The largest block a level gets (the bound on the history kept and the transform sizes).
    static constexpr int maxBlockSize = 4096;

    // One level of the layout: its block size and how many partitions of that size it holds.
    struct Level
    {
        int blockSize;
        int partitions;
    };

    // The levels for a response of `length` samples (the head aside), chosen for the lowest cost per sample:
    // blocks that grow by four, each level holding the partitions up to twice the next level's block size, the
    // last level the rest of the response.
    static std::vector<Level> layoutFor (int length);

    // Builds the head, the levels and their partitions' spectra. Allocates: never on the audio thread.
    NonUniformConvolver (const float* response, int length);
    NonUniformConvolver (const float* response, int length, const std::vector<Level>& layout);
    ~NonUniformConvolver();

    // Audio thread: `n` samples of `input` convolved into `output` (the two may be one array). Any n.
    void process (const float* input, float* output, int n) noexcept;

    // Forgets the input: the next sample starts with a clean tail. Costs about as much as the largest block's
    // history and the levels' outputs, whatever the response's length (never its input spectra), and nothing
    // when nothing was processed since the last reset.
    void reset() noexcept;

    int getResponseLength() const noexcept { return responseLength; }

private:
    struct FrequencyLevel;

    // The longest piece of a call that a response of at most headLength taps plays at once.
    static constexpr int headAlonePiece = 512;

    void processChunk (const float* input, float* output, int n) noexcept;

    int responseLength = 0;
    std::vector<float> headTaps; // reversed
    std::vector<std::unique_ptr<FrequencyLevel>> levels;

    // The input of the last (at least) two largest blocks, with room to write ahead.
    std::vector<float> history;
    int historyKeep = 0;  // samples kept when the history moves back to the start
    int writeIndex = 0;   // where the next input sample goes
    int chunkLength = 0;  // calls are cut at every multiple of this: the smallest block, or headAlonePiece
    long long time = 0;   // samples since the last reset, modulo the largest block
    int largestBlock = 0;
    bool clean = false;   // nothing processed since the last reset
};
