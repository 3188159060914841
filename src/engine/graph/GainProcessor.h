#pragma once

#include "engine/graph/ZarvoAudioProcessorBase.h"

// The graph's first node, "Input Gain": the drive knob on the model's gain range. For now it passes the
// signal through unchanged.
class GainProcessor : public ZarvoAudioProcessorBase
{
public:
    explicit GainProcessor (std::shared_ptr<SoundSettings> settings) : ZarvoAudioProcessorBase (std::move (settings)) {}

    const juce::String getName() const override { return "Input Gain"; }
    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override { ZarvoAudioProcessorBase::setSoundSettings (settings); }

    std::atomic<float>* driveParameter = nullptr;
};
