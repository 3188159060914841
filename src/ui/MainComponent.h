#pragma once

#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "ui/AmpTopBar.h"
#include "ui/EffectsBar.h"
#include "ui/MainAmpComponent.h"
#include "ui/MainSpeakerComponent.h"
#include "ui/MidiSettingsFullScreenContainer.h"
#include "ui/TunerFullScreenContainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvoAudioProcessor;

// The root of the editor, always laid out on the 1600 x 900 design (the editor scales it): the amplifier and
// cabinet views, which slide past each other, the top bar, the pedal board over either view, the tuner and
// MIDI panels on their veils, the four buttons along the bottom and the version label above everything.
class MainComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    MainComponent (juce::AudioProcessorValueTreeState& valueTreeState, ZarvoAudioProcessor& processor);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    static constexpr int designWidth = 1600;
    static constexpr int designHeight = 900;
    static constexpr int slideMilliseconds = 200;
    static constexpr const char* versionText = "2.0.0";

    AmpTopBar& getTopBar() noexcept { return *topBar; }
    bool isShowingCab() const noexcept { return showingCab; }

    // Members in construction order; every component that draws with lookAndFeel comes after it, so that it
    // outlives them. Public for the tests, which drive and probe the children.
    juce::AudioProcessorValueTreeState& valueTreeState;
    ZarvoAudioProcessor& audioProcessor;
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    EffectsBar effectsBar;
    std::unique_ptr<AmpTopBar> topBar;
    MainAmpComponent mainAmpComponent;
    MainSpeakerComponent mainSpeakerComponent;
    juce::Label versionLabel { {}, {} };
    juce::TextButton cabButton { {} };
    juce::TextButton tunerButton { {} };
    juce::TextButton midiButton { {} };
    juce::TextButton pedalboardButton { {} };
    bool showingCab = false;
    juce::ComponentAnimator animator;
    TunerFullScreenContainer tunerContainer;
    MidiSettingsFullScreenContainer midiContainer;

private:
    void slideViews (bool toCab);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
