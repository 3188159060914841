/*
 * Helpers shared by the benchmark's views of single calls: thread CPU time, quantiles, a busy loop
 * scaled to a chosen length to show the machine's own noise, table rows of call times, a
 * stage-by-stage view of the slowest calls, and an optional file holding every call. Times are in
 * microseconds. Stage times lie flat, StageClock::count per call, so call i's stages start at i *
 * StageClock::count; printSlowestStages and writeCallsFile both read that layout.
 */
#include "CallTimes.h"

#include "engine/StageClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zarvo::bench
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

double quantile (std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    // The index is q times the count, rounded down and kept at or below the last element: 1000
    // values at 0.999 give index 999, and q of 1 also lands on index 999.
    return values[std::min (values.size() - 1, (size_t) (q * (double) values.size()))];
}

std::vector<double> timeFixedWork (double microseconds, size_t count)
{
    const auto work = [] (long iterations) {
        float x = 1.0f;
        for (long i = 0; i < iterations; ++i)
            x = x * 0.999999f + 1.0e-7f;
        // Storing the result in a volatile keeps the compiler from dropping the loop as unused.
        volatile float sink = x;
        (void) sink;
    };
    // Iterations double until one run takes more than 200 us (or passes 2^30 iterations), then
    // scale in proportion to the wanted length: 409600 iterations in 400 us with 50 us wanted
    // gives 51200.
    long iterations = 1000;
    for (;;)
    {
        const auto start = StageClock::now();
        work (iterations);
        const double spent = (double) (StageClock::now() - start) * 1.0e-3;
        if (spent > 200.0 || iterations > (1L << 30))
        {
            // The result is kept at one iteration or more.
            iterations = std::max (1L, (long) ((double) iterations * microseconds / spent));
            break;
        }
        iterations *= 2;
    }
    std::vector<double> times;
    for (size_t i = 0; i < count; ++i)
    {
        const auto start = StageClock::now();
        work (iterations);
        times.push_back ((double) (StageClock::now() - start) * 1.0e-3);
    }
    return times;
}

void printCallHeader()
{
    std::printf ("  %4s %6s %9s %9s %9s %9s %9s %9s %9s %10s %9s\n", "run", "clock", "mean us", "median", "99th",
                 "99.9th", "slowest", "99.9/med", "slow/med", "slow/block", "realtime");
}

double printCallRow (int run, const char* clock, const std::vector<double>& times, double blockMicroseconds)
{
    // This early return keeps max_element and the division by the count off an empty vector.
    if (times.empty())
        return 0.0;
    double total = 0.0;
    for (double t : times)
        total += t;
    const double mean = total / (double) times.size();
    const double med = quantile (times, 0.5), p99 = quantile (times, 0.99), p999 = quantile (times, 0.999);
    const double worst = *std::max_element (times.begin(), times.end());
    std::printf ("  %4d %6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.1f%% %8.2f%%\n", run, clock, mean, med, p99,
                 p999, worst, p999 / med, worst / med, worst / blockMicroseconds * 100.0, mean / blockMicroseconds * 100.0);
    return worst;
}

void printSlowestStages (const std::vector<double>& calls, const std::vector<double>& stages)
{
    if (calls.empty())
        return;
    std::vector<size_t> order (calls.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Call indices, slowest call first; the stage values are then read through this order.
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return calls[a] > calls[b]; });
    // 0.1 % of the calls, at least five, but never more than there are: 20000 calls give 20, 300
    // give 5, and 3 give 3.
    const size_t slowCount = std::min (order.size(), std::max<size_t> (5, order.size() / 1000));
    std::printf ("  stages (us) in run with the fastest slowest call: %12s %14s %12s\n", "median", "slowest 0.1%",
                 "slowest");
    for (int stage = 0; stage < StageClock::count; ++stage)
    {
        std::vector<double> all;
        all.reserve (calls.size());
        for (size_t i = 0; i < calls.size(); ++i)
            all.push_back (stages[i * StageClock::count + (size_t) stage]);
        double slowMean = 0.0;
        for (size_t k = 0; k < slowCount; ++k)
            slowMean += all[order[k]];
        slowMean /= (double) slowCount;
        const double worst = all[order[0]];
        // A stage is printed only if its median, its slow mean or its time in the slowest call
        // reaches 0.05 us.
        if (slowMean < 0.05 && worst < 0.05 && quantile (all, 0.5) < 0.05)
            continue;
        std::printf ("    %-46s %12.2f %14.2f %12.2f\n", StageClock::name (stage), quantile (all, 0.5), slowMean, worst);
    }
}

void writeCallsFile (const std::string& name, const std::vector<double>& calls, const std::vector<double>& stages,
                     const std::vector<std::vector<double>>& extra)
{
    const char* folder = std::getenv ("ZARVO_BENCH_CALLS");
    // Without the variable, nothing is written.
    if (folder == nullptr)
        return;

    juce::String fileName (name);
    juce::File file (juce::String (folder) + "/" + fileName.replaceCharacters (" ,", "__") + ".txt");
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return;
    // A juce::FileOutputStream opens an existing file at its end, so rewinding and truncating make
    // each run replace the file instead of appending to it.
    out.setPosition (0);
    out.truncate();
    for (size_t i = 0; i < calls.size(); ++i)
    {
        juce::String text (calls[i], 3);
        for (int stage = 0; stage < StageClock::count; ++stage)
            text << " " << juce::String (stages[i * StageClock::count + (size_t) stage], 3);
        for (const auto& column : extra)
            if (i < column.size())
                text << " " << juce::String (column[i], 3);
        out.writeText (text + "\n", false, false, nullptr);
    }
}
} // namespace zarvo::bench
