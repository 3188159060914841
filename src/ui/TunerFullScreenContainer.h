#pragma once

#include "ui/TunerUIComponent.h"

class ZarvoAudioProcessor;

// The tuner panel, centred on a dark veil that covers the whole editor. The veil passes its visibility on to
// the tuner, so the tuner runs exactly while the veil shows; a click on the veil outside the tuner hides it.
class TunerFullScreenContainer : public juce::Component
{
public:
    explicit TunerFullScreenContainer (ZarvoAudioProcessor& processor);
    ~TunerFullScreenContainer() override;

    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 veilColour = 0x80000000;

    TunerUIComponent tunerUIComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerFullScreenContainer)
};
