#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Real-input FFT of one power-of-two size over the framework's FFT. The forward transform gives the
// size / 2 + 1 bins of non-negative frequency as separate real and imaginary arrays; the inverse takes
// such arrays back to size samples, scaled so that inverse(forward(x)) returns x. All memory is taken by
// the constructor; the transforms allocate nothing.
class RealFFT
{
public:
    explicit RealFFT (int size);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    void forward (const float* input, float* real, float* imag) noexcept;
    void inverse (const float* real, const float* imag, float* output) noexcept;

private:
    int size;
    juce::dsp::FFT fft;
    std::vector<float> work; // size complex values, interleaved
};
