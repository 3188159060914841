#pragma once

#include "engine/ProcessorInterfaces.h"
#include "engine/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

// Everything one pitch analysis at one host rate needs, made whole at preparation so that the analysis
// on the audio thread allocates nothing.
class TunerAnalysisState
{
public:
    explicit TunerAnalysisState (double hostRate);
    ~TunerAnalysisState() { release(); }

    // Frees the vectors and the FFT.
    void release();

    // Pitch in Hz of one window of windowLength samples, or -1 when there is none above 20 Hz. Scales the
    // window in place.
    float detectPitch (float* window) noexcept;

    struct Estimate
    {
        float lag;
        float amplitude;
        int peak;
    };

    static constexpr size_t windowLength = 4096;
    std::unique_ptr<RealFFT> fft;
    static constexpr size_t fftSize = 8192;
    std::vector<float> realParts;
    std::vector<float> imagParts;
    std::vector<float> autocorrelation;
    float sampleRate = 0.0f;

    // Work areas: the zero-padded window, its running energy, the key maxima and the estimates.
    std::vector<float> padded;
    std::vector<double> energy;
    std::vector<int> keyMaxima;
    std::vector<Estimate> estimates;

private:
    void findKeyMaxima() noexcept;
    float refineLag (const Estimate& estimate) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (TunerAnalysisState)
};

// The chromatic tuner's capture and pitch detection. Block processing feeds host-rate input while the
// tuner panel is shown; every full window is analysed and the last pitch found stays published.
class MixedTunerEngine : public IMixedTunerData
{
public:
    MixedTunerEngine();
    ~MixedTunerEngine() override;

    float getFrequency() override { return frequency.load (std::memory_order_relaxed); }

    // Audio thread.
    void feed (const float* samples, int numSamples) noexcept;

    // Preparation only (block processing stopped): replaces and releases the previous state.
    void installAnalysisState (std::unique_ptr<TunerAnalysisState> newState);

    static constexpr int windowSize = 4096;

    std::unique_ptr<TunerAnalysisState> analysisState;
    juce::AudioBuffer<float> captureBuffer { 1, windowSize };
    int fillIndex = 0;
    std::atomic<float> frequency { 0.0f };

private:
    void analyse() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixedTunerEngine)
};
