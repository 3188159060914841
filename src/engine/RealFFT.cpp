#include "engine/RealFFT.h"

#include <algorithm>

RealFFT::RealFFT (int fftSize)
    : size (fftSize), fft (juce::roundToInt (std::log2 (fftSize))), work ((size_t) fftSize * 2, 0.0f)
{
    jassert (juce::isPowerOfTwo (fftSize) && fft.getSize() == fftSize);
}

void RealFFT::forward (const float* input, float* real, float* imag) noexcept
{
    std::copy (input, input + size, work.begin());
    std::fill (work.begin() + size, work.end(), 0.0f);
    fft.performRealOnlyForwardTransform (work.data(), true);

    for (int k = 0; k < getNumBins(); ++k)
    {
        real[k] = work[(size_t) (2 * k)];
        imag[k] = work[(size_t) (2 * k + 1)];
    }
}

void RealFFT::inverse (const float* real, const float* imag, float* output) noexcept
{
    // The full Hermitian spectrum, so the result does not depend on which half the engine reads.
    const int bins = getNumBins();
    for (int k = 0; k < bins; ++k)
    {
        work[(size_t) (2 * k)] = real[k];
        work[(size_t) (2 * k + 1)] = imag[k];
    }
    for (int k = bins; k < size; ++k)
    {
        work[(size_t) (2 * k)] = real[size - k];
        work[(size_t) (2 * k + 1)] = -imag[size - k];
    }

    // The framework's inverse already divides by the size.
    fft.performRealOnlyInverseTransform (work.data());
    std::copy (work.begin(), work.begin() + size, output);
}
