#pragma once

#include <zita-resampler/resampler.h>
#include <zita-resampler/vresampler.h>

// One channel of rate conversion with a filter half-length of 48, used the way the library is used:
// offer input and output places through the four public fields, call process(), and read back what is
// left. A pair of rates that the fixed-ratio converter refuses (their greatest common divisor is too
// small, e.g. 44101 Hz against 48000 Hz) is converted by the library's variable-ratio converter instead.
class StrippedSampler
{
public:
    enum class Mode
    {
        inactive,      // not set up, or no converter accepts the rates: process() does nothing
        fixedRatio,
        variableRatio
    };

    static constexpr unsigned int filterHalfLength = 48;

    // Allocates; call at preparation only.
    Mode setup (int inputRate, int outputRate);

    Mode getMode() const noexcept { return mode; }
    bool isActive() const noexcept { return mode != Mode::inactive; }

    // Filter length in input samples (0 when inactive).
    int inpsize() const noexcept;

    // Feeds the leading zeros that centre the filter on the first real input sample: from then on output
    // sample k lies exactly at input time k * inputRate / outputRate.
    void alignToFirstInput();

    // Consumes input and produces output until the input is used up or the output places are full.
    void process() noexcept;

    unsigned int inp_count = 0;
    unsigned int out_count = 0;
    float* inp_data = nullptr;
    float* out_data = nullptr;

private:
    template <typename Converter>
    void runOn (Converter& converter) noexcept;

    Resampler fixed;
    VResampler variable;
    Mode mode = Mode::inactive;
};
