#include "engine/MixedTunerEngine.h"

#include <algorithm>
#include <limits>

TunerAnalysisState::TunerAnalysisState (double hostRate)
    : fft (std::make_unique<RealFFT> ((int) fftSize)),
      realParts (fftSize / 2 + 1, 0.0f),
      imagParts (fftSize / 2 + 1, 0.0f),
      autocorrelation (fftSize, 0.0f),
      sampleRate ((float) (int) hostRate),
      padded (fftSize, 0.0f),
      energy (windowLength + 1, 0.0)
{
    // Key maxima are separated by non-positive lags, so there are fewer than half as many as lags.
    keyMaxima.reserve (fftSize / 2 + 1);
    estimates.reserve (fftSize / 2 + 1);
}

void TunerAnalysisState::release()
{
    for (auto* v : { &realParts, &imagParts, &autocorrelation, &padded })
        std::vector<float>().swap (*v);
    std::vector<double>().swap (energy);
    std::vector<int>().swap (keyMaxima);
    std::vector<Estimate>().swap (estimates);
    fft.reset();
}

void TunerAnalysisState::findKeyMaxima() noexcept
{
    const auto& r = autocorrelation;
    const int m = (int) r.size();
    keyMaxima.clear();

    // Leave the lobe around lag 0, then the first stretch at or below zero.
    int pos = 0;
    while (pos < (m - 1) / 3 && r[(size_t) pos] > 0.0f)
        ++pos;
    while (pos < m - 1 && r[(size_t) pos] <= 0.0f)
        ++pos;
    if (pos == 0)
        pos = 1;

    // The highest local maximum of each positive stretch.
    int best = 0;
    while (pos < m - 1)
    {
        const float v = r[(size_t) pos];
        if (v > r[(size_t) pos - 1] && v >= r[(size_t) pos + 1] && (best == 0 || v > r[(size_t) best]))
            best = pos;
        ++pos;

        if (pos < m - 1 && r[(size_t) pos] <= 0.0f)
        {
            if (best > 0)
            {
                keyMaxima.push_back (best);
                best = 0;
            }
            while (pos < m - 1 && r[(size_t) pos] <= 0.0f)
                ++pos;
        }
    }
    if (best > 0)
        keyMaxima.push_back (best);
}

float TunerAnalysisState::refineLag (const Estimate& estimate) const noexcept
{
    // The plain autocorrelation of a few periods is tilted by its shrinking overlap and by where the
    // window cuts the wave; its peaks sit up to a few per cent of a period early for low notes. Normalised
    // by the energy of the overlapping parts it peaks exactly at the period of a periodic signal, so the
    // chosen peak is placed on that curve.
    const int w = (int) windowLength;
    auto normalised = [this, w] (int lag) {
        const double overlapEnergy = energy[(size_t) (w - lag)] + (energy[(size_t) w] - energy[(size_t) lag]);
        return overlapEnergy > 0.0 ? 2.0 * autocorrelation[(size_t) lag] / overlapEnergy : 0.0;
    };

    int t = estimate.peak;
    if (t < 1 || t > w - 2)
        return estimate.lag;

    while (t + 1 <= w - 2 && normalised (t + 1) > normalised (t))
        ++t;
    while (t - 1 >= 1 && normalised (t - 1) > normalised (t))
        --t;

    const double a = normalised (t - 1), b = normalised (t), c = normalised (t + 1);
    const double den = a + c - 2.0 * b;
    return (float) (den != 0.0 ? t + (a - c) / (2.0 * den) : (double) t);
}

float TunerAnalysisState::detectPitch (float* window) noexcept
{
    const int w = (int) windowLength;

    juce::FloatVectorOperations::multiply (window, 10.0f, w);
    std::copy (window, window + w, padded.begin());
    std::fill (padded.begin() + w, padded.end(), 0.0f);

    energy[0] = 0.0;
    for (int i = 0; i < w; ++i)
        energy[(size_t) i + 1] = energy[(size_t) i] + (double) padded[(size_t) i] * (double) padded[(size_t) i];

    // Autocorrelation as the inverse transform of the power spectrum; the zero padding keeps it linear
    // (not wrapped) for lags below the window length.
    fft->forward (padded.data(), realParts.data(), imagParts.data());
    for (int k = 0; k < fft->getNumBins(); ++k)
    {
        realParts[(size_t) k] = realParts[(size_t) k] * realParts[(size_t) k] + imagParts[(size_t) k] * imagParts[(size_t) k];
        imagParts[(size_t) k] = 0.0f;
    }
    fft->inverse (realParts.data(), imagParts.data(), autocorrelation.data());

    findKeyMaxima();

    const auto& r = autocorrelation;
    estimates.clear();
    float highest = std::numeric_limits<float>::lowest();
    for (int t : keyMaxima)
    {
        highest = std::max (highest, r[(size_t) t]);
        if (r[(size_t) t] > 0.5f)
        {
            const float prev = r[(size_t) t - 1], peak = r[(size_t) t], next = r[(size_t) t + 1];
            const float den = next + prev - 2.0f * peak;
            const float d = prev - next;
            Estimate e { (float) t, peak, t };
            if (den != 0.0f)
                e = { (float) t + d / (2.0f * den), peak - d * d / (8.0f * den), t };
            estimates.push_back (e);
            highest = std::max (highest, e.amplitude);
        }
    }

    if (estimates.empty())
        return -1.0f;

    // The first peak close enough to the highest one is the period; octave-low peaks come later, and
    // an octave-high peak between the periods stays below the cutoff.
    const float cutoff = (float) (0.93 * (double) highest);
    const auto chosen = std::find_if (estimates.begin(), estimates.end(),
                                      [cutoff] (const Estimate& e) { return e.amplitude >= cutoff; });
    if (chosen == estimates.end())
        return -1.0f;

    const float period = refineLag (*chosen);
    if (! (period > 0.0f))
        return -1.0f;
    const float pitch = sampleRate / period;
    return pitch > 20.0f ? pitch : -1.0f;
}

MixedTunerEngine::MixedTunerEngine() = default;

MixedTunerEngine::~MixedTunerEngine()
{
    if (analysisState != nullptr)
        analysisState->release();
}

void MixedTunerEngine::installAnalysisState (std::unique_ptr<TunerAnalysisState> newState)
{
    std::swap (analysisState, newState);
    if (newState != nullptr)
        newState->release();
}

void MixedTunerEngine::feed (const float* samples, int numSamples) noexcept
{
    float* capture = captureBuffer.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
    {
        if (fillIndex < windowSize)
        {
            capture[fillIndex++] = samples[i];
        }
        else
        {
            // The sample that finds the window full is not kept: the next window starts after it.
            analyse();
            fillIndex = 0;
        }
    }
}

void MixedTunerEngine::analyse() noexcept
{
    if (analysisState == nullptr)
        return;

    const float result = analysisState->detectPitch (captureBuffer.getWritePointer (0));
    if (result > 0.0f)
        frequency.store (result, std::memory_order_relaxed);
}
