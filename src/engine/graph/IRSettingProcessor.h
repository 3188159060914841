#pragma once

#include "engine/graph/ZarvoAudioProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

// An impulse-response slot of the graph ("ampIr", "gainIr", "masterIr"). For now it passes the signal
// through unchanged.
class IRSettingProcessor : public ZarvoAudioProcessorBase
{
public:
    IRSettingProcessor (std::shared_ptr<SoundSettings> settings, const juce::String& slot, juce::dsp::ConvolutionMessageQueue& queue)
        : ZarvoAudioProcessorBase (std::move (settings)), convolutionQueue (queue), slotName (slot)
    {
    }

    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override { ZarvoAudioProcessorBase::setSoundSettings (settings); }

    juce::dsp::ConvolutionMessageQueue& convolutionQueue;
    juce::String slotName;
    std::atomic<float>* irSelectorParameter = nullptr;
    std::atomic<float> bypassOff { 0.0f };
    std::atomic<float>* bypassParameter = &bypassOff;
};

// A slot of the "blend" type: the convolved signal blended with the dry one by a knob.
class DryWetIRSettingProcesssor : public IRSettingProcessor
{
public:
    using IRSettingProcessor::IRSettingProcessor;

    std::atomic<float>* blendParameter = nullptr;
};
