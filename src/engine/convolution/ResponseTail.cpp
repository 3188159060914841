/*
 * Works out a response's decay table from its energy, answers time-for-level questions by
 * interpolating in it, combines two tables, and publishes one across threads. `of` walks each
 * channel backwards once and keeps, at each step, the latest time over all channels.
 */
#include "engine/convolution/ResponseTail.h"

#include <cmath>

ResponseTail ResponseTail::of (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ResponseTail tail;
    const int n = response.getNumSamples();
    // An empty response, or a rate that is zero, negative or NaN, gives the all-zero tail.
    if (n <= 0 || ! (sampleRate > 0.0))
        return tail;

    tail.length = (float) (n / sampleRate);
    std::array<double, numSteps> share {};
    // share[k] = 10^-k; for example, share[3] = 0.001 is the energy fraction 30 dB down.
    for (int k = 0; k < numSteps; ++k)
        share[(size_t) k] = std::pow (10.0, -(double) k);

    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const float* h = response.getReadPointer (channel);
        double total = 0.0;
        for (int i = n; --i >= 0;)
            total += (double) h[i] * (double) h[i];
        // A silent or non-finite channel is skipped, so it cannot lengthen the tail.
        if (! (total > 0.0) || ! std::isfinite (total))
            continue;

        // Walking back from the end, the energy of the rest grows; the step k is passed where it first reaches
        // 10^-k of the whole, and the rest from the next sample on holds less.
        int k = numSteps - 1;
        double rest = 0.0;
        for (int i = n; --i >= 0 && k > 0;)
        {
            rest += (double) h[i] * (double) h[i];
            while (k > 0 && rest >= total * share[(size_t) k])
            {
                // i+1 is the first sample after the crossing, from which the rest falls below the
                // threshold; jmax keeps the longest channel.
                tail.seconds[(size_t) k] = juce::jmax (tail.seconds[(size_t) k], (float) ((i + 1) / sampleRate));
                --k;
            }
        }
    }
    return tail;
}

double ResponseTail::secondsFor (double belowDb) const noexcept
{
    if (! (belowDb > 0.0))
        return 0.0;
    // For example, 25 dB gives step 2.5, halfway between seconds[2] and seconds[3]; 150 dB or more
    // returns the whole length, or the last step when that is larger.
    const double step = belowDb / stepDb;
    if (step >= numSteps - 1)
        return juce::jmax ((double) length, (double) seconds[numSteps - 1]);
    const int k = (int) step;
    const double fraction = step - k;
    return seconds[(size_t) k] + fraction * (seconds[(size_t) k + 1] - seconds[(size_t) k]);
}

ResponseTail ResponseTail::longest (const ResponseTail& a, const ResponseTail& b) noexcept
{
    ResponseTail result;
    for (size_t k = 0; k < (size_t) numSteps; ++k)
        result.seconds[k] = juce::jmax (a.seconds[k], b.seconds[k]);
    result.length = juce::jmax (a.length, b.length);
    return result;
}

ResponseTail ResponseTail::inSeries (const ResponseTail& a, const ResponseTail& b) noexcept
{
    ResponseTail result;
    for (size_t k = 0; k < (size_t) numSteps; ++k)
        result.seconds[k] = a.seconds[k] + b.seconds[k];
    result.length = a.length + b.length;
    return result;
}

void AtomicResponseTail::store (const ResponseTail& tail) noexcept
{
    for (size_t k = 0; k < seconds.size(); ++k)
        seconds[k].store (tail.seconds[k], std::memory_order_relaxed);
    // The length is stored last with release, so a reader whose acquire sees it also sees the
    // figures stored before it, or newer ones.
    length.store (tail.length, std::memory_order_release);
}

ResponseTail AtomicResponseTail::load() const noexcept
{
    ResponseTail tail;
    tail.length = length.load (std::memory_order_acquire);
    for (size_t k = 0; k < seconds.size(); ++k)
        tail.seconds[k] = seconds[k].load (std::memory_order_relaxed);
    return tail;
}
