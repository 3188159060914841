#pragma once

// What the benchmark's views of single calls share: percentiles, a row of a call-time distribution, the machine's
// own noise measured on a fixed piece of work, and where the slowest calls spend their time, stage by stage.

#include <cstddef>
#include <string>
#include <vector>

namespace zarvo::bench
{
// CPU seconds the calling thread has used.
double threadCpuSeconds();

// The value at quantile q (0..1) of `values`: the element at q times the count in sorted order.
double quantile (std::vector<double> values, double q);

// The machine's own share of the slowest calls: a fixed piece of arithmetic as long as `microseconds`, timed on
// the wall clock `count` times. Whatever its slow calls add (interrupts, other processes, a virtual machine's
// neighbours) falls on the processor's calls alike.
std::vector<double> timeFixedWork (double microseconds, size_t count);

// The header of the rows below, indented by two spaces.
void printCallHeader();

// One row: mean, median, 99th and 99.9th percentile, slowest (microseconds), the two ratios to the median, the
// slowest as a share of the block and the mean as a share of it (real-time load). Returns the slowest.
double printCallRow (int run, const char* clock, const std::vector<double>& times, double blockMicroseconds);

// Where the slowest 0.1 % of `calls` (at least five) spend their time: for each stage of the StageClock (the
// stage times of call i at i * StageClock::count), its median over all calls, its mean over the slowest calls,
// and its time in the slowest call. Stages that never reach 0.05 us are left out.
void printSlowestStages (const std::vector<double>& calls, const std::vector<double>& stages);
// With ZARVO_BENCH_CALLS=FOLDER: every call into FOLDER/<name, blanks and commas as underscores>.txt, one line per
// call: its time, then its stages' times (microseconds), and then `extra` values per call when given.
void writeCallsFile (const std::string& name, const std::vector<double>& calls, const std::vector<double>& stages,
                     const std::vector<std::vector<double>>& extra = {});
} // namespace zarvo::bench
