#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// Until the full editor exists, the framework's generic editor shows every parameter.
class ZarvoAudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit ZarvoAudioProcessorEditor (ZarvoAudioProcessor& processor);
    ~ZarvoAudioProcessorEditor() override;

    // Called by the processor's refresh jobs on the message thread after a model or preset change or a state
    // restore. The top bar fills them in: the first refreshes its amplifier-model and preset lists, the
    // second shows the preset choice as not set. Until the top bar exists they do nothing.
    void updateTopBarLists() {}
    void showTopBarPresetNotSet() {}

private:
    ZarvoAudioProcessor& zarvoProcessor;
};
