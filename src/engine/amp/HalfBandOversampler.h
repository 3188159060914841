#pragma once

#include <memory>
#include <vector>

// Oversampling by 2, 4 or 8 in cascaded stages of half-band FIR filters, one channel: the framework
// oversampler's equiripple half-band design at its standard quality (the same filters, the same latency and,
// to the bit, the same output), computed block by block.
//
// The framework's stages shift their whole delay line by one step for every sample and compute one output at
// a time. Here every stage keeps its input in one contiguous history and computes a block of outputs tap by
// tap, so the loops run over contiguous samples (the compiler vectorises them); each output still adds its
// terms in the framework's order, so the results are identical. A half-band filter's every other tap is 0
// except the centre one: up, the even outputs are the symmetric taps' sums and the odd ones the centre tap
// alone; down, the even inputs meet the symmetric taps and the odd ones the centre tap (the polyphase form).
class HalfBandOversampler
{
public:
    // 2^factorExponent times (1 to 3), for blocks of up to maxBlockSize samples at the lower rate.
    HalfBandOversampler (int factorExponent, int maxBlockSize);
    ~HalfBandOversampler();

    int getFactor() const noexcept { return 1 << (int) stages.size(); }

    // The delay of the way up and down together, in samples at the lower rate (the framework's figure).
    float getLatencyInSamples() const noexcept;

    // Clears every stage's history.
    void reset() noexcept;

    // n samples (at most the prepared block) up to n * factor samples, returned in the oversampler's own buffer,
    // which the caller may process in place before processDown.
    float* processUp (const float* input, int n) noexcept;

    // The n * factor samples of that buffer down to n samples into `output`.
    void processDown (float* output, int n) noexcept;

    // One 2x stage's filters: the symmetric taps (every other one, from the outside in) and the centre tap.
    struct HalfBand
    {
        std::vector<float> taps; // fir[0], fir[2], ... fir[N/2 - 1]
        float centre = 0.0f;
        int order = 0;           // N - 1
    };

private:
    struct Stage;

    std::vector<std::unique_ptr<Stage>> stages;
    int maxBlock = 0;
};
