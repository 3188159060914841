#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// Until the full editor exists, the framework's generic editor shows every parameter.
class ZarvoAudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit ZarvoAudioProcessorEditor (ZarvoAudioProcessor& processor);
    ~ZarvoAudioProcessorEditor() override;

private:
    ZarvoAudioProcessor& zarvoProcessor;
};
