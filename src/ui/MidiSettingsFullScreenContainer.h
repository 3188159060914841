#pragma once

#include "ui/MidiSettingsComponent.h"

class ZarvoAudioProcessor;

// The MIDI mapping panel, centred on a dark veil that covers the whole editor. The veil passes its visibility
// on to the panel; a click on the veil outside the panel hides it.
class MidiSettingsFullScreenContainer : public juce::Component
{
public:
    explicit MidiSettingsFullScreenContainer (ZarvoAudioProcessor& processor);
    ~MidiSettingsFullScreenContainer() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    static constexpr int panelWidth = 900;
    static constexpr int panelHeight = 660;
    static constexpr juce::uint32 veilColour = 0x80000000;

    MidiSettingsComponent midiSettingsComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsFullScreenContainer)
};
