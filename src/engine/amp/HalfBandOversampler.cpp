#include "engine/amp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>

namespace
{
HalfBandOversampler::HalfBand designHalfBand (float transitionWidth, float stopBandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopBandDb);
    const float* fir = design->getRawCoefficients();
    const int n = (int) design->getFilterOrder() + 1;

    HalfBandOversampler::HalfBand band;
    band.order = n - 1;
    for (int k = 0; k < n / 2; k += 2)
        band.taps.push_back (fir[k]);
    band.centre = fir[n / 2];
    return band;
}

// acc[i] = sum over j of (x[i - far_j] + x[i - j]) * taps[j], j rising, for i in 0..n, where `x` points at the
// first current sample and far_j = order / 2 - j: the symmetric taps of a half-band filter, outputs side by side.
void symmetricTaps (const std::vector<float>& taps, int order, const float* __restrict x, float* __restrict acc, int n) noexcept
{
    std::fill (acc, acc + n, 0.0f);
    for (int j = 0; j < (int) taps.size(); ++j)
    {
        const float c = taps[(size_t) j];
        const float* older = x - (order / 2 - j);
        const float* newer = x - j;
        for (int i = 0; i < n; ++i)
            acc[i] += (older[i] + newer[i]) * c;
    }
}

// Keeps the last `length` samples of a history whose current block of n samples follows them.
void keepHistory (std::vector<float>& history, int length, int n) noexcept
{
    std::memmove (history.data(), history.data() + n, (size_t) length * sizeof (float));
}
} // namespace

//==============================================================================
struct HalfBandOversampler::Stage
{
    Stage (int index, int maxInput)
        // The framework's figures for its standard quality: the first stage narrower and deeper.
        : up (designHalfBand (0.12f * (index == 0 ? 0.5f : 1.0f), -70.0f + 8.0f * (float) index)),
          down (designHalfBand (0.15f * (index == 0 ? 0.5f : 1.0f), -60.0f + 8.0f * (float) index)),
          upHistoryLength (up.order / 2),
          evenHistoryLength (down.order / 2),
          oddDelay (down.order / 4 + 1),
          upHistory ((size_t) (upHistoryLength + maxInput), 0.0f),
          evenHistory ((size_t) (evenHistoryLength + maxInput), 0.0f),
          oddHistory ((size_t) (oddDelay + maxInput), 0.0f),
          sums ((size_t) maxInput, 0.0f),
          output ((size_t) (2 * maxInput), 0.0f)
    {
    }

    void reset() noexcept
    {
        std::fill (upHistory.begin(), upHistory.end(), 0.0f);
        std::fill (evenHistory.begin(), evenHistory.end(), 0.0f);
        std::fill (oddHistory.begin(), oddHistory.end(), 0.0f);
        std::fill (output.begin(), output.end(), 0.0f);
    }

    // n samples to 2n in `output`: the input doubled (for the zeros stuffed between), the even outputs through
    // the symmetric taps, the odd ones through the centre tap.
    void processUp (const float* input, int n) noexcept
    {
        float* x = upHistory.data() + upHistoryLength;
        for (int i = 0; i < n; ++i)
            x[i] = 2.0f * input[i];

        symmetricTaps (up.taps, up.order, x, sums.data(), n);
        const int centreDelay = (up.order - up.order / 2 - 1) / 2;
        for (int i = 0; i < n; ++i)
        {
            output[(size_t) (2 * i)] = sums[(size_t) i];
            output[(size_t) (2 * i + 1)] = x[i - centreDelay] * up.centre;
        }
        keepHistory (upHistory, upHistoryLength, n);
    }

    // The 2n samples of `source` to n samples: the even ones through the symmetric taps, then the odd ones,
    // delayed, through the centre tap.
    void processDown (const float* source, float* result, int n) noexcept
    {
        float* even = evenHistory.data() + evenHistoryLength;
        float* odd = oddHistory.data() + oddDelay;
        for (int i = 0; i < n; ++i)
        {
            even[i] = source[2 * i];
            odd[i] = source[2 * i + 1];
        }

        symmetricTaps (down.taps, down.order, even, result, n);
        const float* delayedOdd = odd - oddDelay;
        for (int i = 0; i < n; ++i)
            result[i] += delayedOdd[i] * down.centre;

        keepHistory (evenHistory, evenHistoryLength, n);
        keepHistory (oddHistory, oddDelay, n);
    }

    HalfBand up, down;
    int upHistoryLength, evenHistoryLength, oddDelay;
    std::vector<float> upHistory, evenHistory, oddHistory, sums;
    std::vector<float> output; // this stage's way up; the stage above writes its way down here
};

//==============================================================================
HalfBandOversampler::HalfBandOversampler (int factorExponent, int maxBlockSize) : maxBlock (std::max (1, maxBlockSize))
{
    const int count = std::clamp (factorExponent, 1, 3);
    for (int index = 0; index < count; ++index)
        stages.push_back (std::make_unique<Stage> (index, maxBlock << index));
}

HalfBandOversampler::~HalfBandOversampler() = default;

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    float latency = 0.0f;
    int order = 1;
    for (const auto& stage : stages)
    {
        order *= 2;
        latency += (float) (stage->up.order + stage->down.order) * 0.5f / (float) order;
    }
    return latency;
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
}

float* HalfBandOversampler::processUp (const float* input, int n) noexcept
{
    n = std::clamp (n, 0, maxBlock);
    for (auto& stage : stages)
    {
        stage->processUp (input, n);
        input = stage->output.data();
        n *= 2;
    }
    return stages.back()->output.data();
}

void HalfBandOversampler::processDown (float* output, int n) noexcept
{
    n = std::clamp (n, 0, maxBlock);
    for (int index = (int) stages.size() - 1; index >= 0; --index)
    {
        float* target = index > 0 ? stages[(size_t) index - 1]->output.data() : output;
        stages[(size_t) index]->processDown (stages[(size_t) index]->output.data(), target, n << index);
    }
}
