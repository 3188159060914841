#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The amplifier's processor graph: one channel at the internal rate, the nine nodes in a fixed chain.
class ZarvoMonoAudioGraph : public juce::AudioProcessorGraph
{
public:
    using juce::AudioProcessorGraph::AudioProcessorGraph;
};
