#pragma once

#include "lookandfeel/PictureCache.h"
#include "ui/AmpButtonBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// The amplifier view: the current model's picture over the whole design area, with the knob bar and the clip
// LED on its control panel.
class MainAmpComponent : public juce::Component
{
public:
    MainAmpComponent (juce::AudioProcessorValueTreeState& valueTreeState, ZarvoAudioProcessor& processor);
    ~MainAmpComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    AmpButtonBar& getButtonBar() noexcept { return buttonBar; }

    // The picture a model's picture name stands for: an embedded picture for a "memory:" name, else a picture
    // file (read with the checks of PictureFile). Empty, unknown, refused and undecodable names give a null
    // image.
    static juce::Image findModelPicture (juce::String name);

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    AmpButtonBar buttonBar;
    ZarvoAudioProcessor* audioProcessor;

    // The picture of the name last painted, so a name that gives no picture is not looked up at every paint.
    PictureCache::Holder pictureCache;
    juce::String pictureName;
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAmpComponent)
};
