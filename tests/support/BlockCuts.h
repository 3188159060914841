#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace zarvo::test
{
// Runs `input` (one channel) through `process`, which works in place on an AudioBlock, in blocks whose sizes
// cycle through `sizes`, and returns the output: for checking that a block's output does not depend on how
// the signal is cut into blocks.
template <class Process>
std::vector<float> runInBlocks (const std::vector<float>& input, const std::vector<int>& sizes, Process&& process)
{
    std::vector<float> out (input);
    size_t start = 0;
    for (size_t b = 0; start < out.size(); ++b)
    {
        const auto n = std::min ((size_t) sizes[b % sizes.size()], out.size() - start);
        float* channel = out.data() + start;
        process (juce::dsp::AudioBlock<float> (&channel, 1, n));
        start += n;
    }
    return out;
}
} // namespace zarvo::test
