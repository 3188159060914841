#include "engine/StrippedSampler.h"

StrippedSampler::Mode StrippedSampler::setup (int inputRate, int outputRate)
{
    mode = Mode::inactive;
    if (inputRate <= 0 || outputRate <= 0)
        return mode;

    if (fixed.setup ((unsigned int) inputRate, (unsigned int) outputRate, 1, filterHalfLength) == 0)
        mode = Mode::fixedRatio;
    else if (variable.setup ((double) outputRate / (double) inputRate, 1, filterHalfLength) == 0)
        mode = Mode::variableRatio;

    return mode;
}

int StrippedSampler::inpsize() const noexcept
{
    switch (mode)
    {
        case Mode::fixedRatio: return fixed.inpsize();
        case Mode::variableRatio: return variable.inpsize();
        case Mode::inactive: break;
    }
    return 0;
}

void StrippedSampler::alignToFirstInput()
{
    if (! isActive())
        return;

    // Null input means zeros. The lead-in is shorter than the filter, so nothing comes out of it; the
    // output places are offered only because the converter stops as soon as it has none.
    inp_count = (unsigned int) (inpsize() / 2 - 1);
    inp_data = nullptr;
    out_count = 1u << 20;
    out_data = nullptr;
    process();
    inp_count = 0;
    out_count = 0;
}

template <typename Converter>
void StrippedSampler::runOn (Converter& converter) noexcept
{
    converter.inp_count = inp_count;
    converter.out_count = out_count;
    converter.inp_data = inp_data;
    converter.out_data = out_data;
    converter.process();
    inp_count = converter.inp_count;
    out_count = converter.out_count;
    inp_data = converter.inp_data;
    out_data = converter.out_data;
}

void StrippedSampler::process() noexcept
{
    if (mode == Mode::fixedRatio)
        runOn (fixed);
    else if (mode == Mode::variableRatio)
        runOn (variable);
}
