#pragma once

#include <juce_dsp/juce_dsp.h>

// The graph's nodes are mono and prepared for a maximum block size, but a host may send more than it
// announced. These helpers run a node's work on the first channel in pieces no longer than the prepared size.

// Calls `process` with each piece of the buffer's first channel; nothing before preparation (pieceSize 0).
template <class Process>
void forEachMonoPiece (juce::AudioBuffer<float>& buffer, int pieceSize, Process&& process) noexcept
{
    if (pieceSize <= 0 || buffer.getNumChannels() == 0)
        return;
    auto mono = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, 1);
    const auto total = mono.getNumSamples();
    for (size_t start = 0; start < total; start += (size_t) pieceSize)
        process (mono.getSubBlock (start, juce::jmin ((size_t) pieceSize, total - start)));
}

// Scales a block by a linear factor: untouched at exactly 1, cleared at 0.
inline void applyNodeGain (juce::dsp::AudioBlock<float>& block, float factor) noexcept
{
    if (factor == 1.0f)
        return;
    if (factor == 0.0f)
        block.clear();
    else
        block.multiplyBy (factor);
}
