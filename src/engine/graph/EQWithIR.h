#pragma once

#include "engine/graph/ZarvoAudioProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

// One tone band of the graph (0 bass, 1 middle, 2 trebble, 3 presence). For now it passes the signal
// through unchanged.
class EQWithIR : public ZarvoAudioProcessorBase
{
public:
    EQWithIR (std::shared_ptr<SoundSettings> settings, juce::dsp::ConvolutionMessageQueue& queue, int band)
        : ZarvoAudioProcessorBase (std::move (settings)), convolutionQueue (queue), bandIndex (band)
    {
    }

    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override { ZarvoAudioProcessorBase::setSoundSettings (settings); }

    juce::dsp::ConvolutionMessageQueue& convolutionQueue;
    std::atomic<float>* bandParameter = nullptr;
    int bandIndex = 0;
};
