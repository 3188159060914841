#pragma once

#include "lookandfeel/EffectsLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "lookandfeel/PictureCache.h"
#include "ui/OnOffLed.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The pedal board: noise gate, compressor, overdrive, chorus, delay and reverb, left to right on one picture.
// Fourteen filmstrip knobs and six footswitches, each bound to its parameter, and six LEDs that follow their
// switches. The footswitches draw nothing: they are click areas over the footswitches of the picture.
class EffectsBar : public juce::Component, public juce::Button::Listener
{
public:
    explicit EffectsBar (juce::AudioProcessorValueTreeState& valueTreeState);
    ~EffectsBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The switches call it whenever their state changes, also when the attachment sets them from the parameter
    // (a preset, the host, a MIDI mapping): the pedal's LED follows.
    void buttonClicked (juce::Button*) override;

    // The LED of the pedal whose on switch is the parameter `onParameterId`, or null.
    OnOffLed* findLed (const juce::String& onParameterId) noexcept;

    static constexpr int boardWidth = 1600, boardHeight = 460;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    struct Knob
    {
        juce::Slider EffectsBar::*knob;
        std::unique_ptr<SliderAttachment> EffectsBar::*attachment;
        const char* parameterId;
        int x;
    };
    struct Pedal
    {
        juce::ToggleButton EffectsBar::*footswitch;
        std::unique_ptr<ButtonAttachment> EffectsBar::*attachment;
        const char* onParameterId;
        juce::Rectangle<int> switchBounds;
        OnOffLed EffectsBar::*led;
        juce::Rectangle<int> ledBounds;
        std::vector<Knob> knobs;
    };
    // The six pedals left to right, with where their controls lie on the board picture.
    static const std::vector<Pedal>& pedals();

    juce::Slider odDriveKnob;
    std::unique_ptr<SliderAttachment> odDriveAttachment;
    juce::Slider odToneKnob;
    std::unique_ptr<SliderAttachment> odToneAttachment;
    juce::Slider odLevelKnob;
    std::unique_ptr<SliderAttachment> odLevelAttachment;
    juce::ToggleButton odSwitch;
    std::unique_ptr<ButtonAttachment> odSwitchAttachment;

    juce::Slider ngThresholdKnob;
    std::unique_ptr<SliderAttachment> ngThresholdAttachment;
    juce::ToggleButton ngSwitch;
    std::unique_ptr<ButtonAttachment> ngSwitchAttachment;

    OnOffLed ngLed, odLed, reverbLed, delayLed, compressorLed, chorusLed;

    juce::ToggleButton reverbSwitch;
    std::unique_ptr<ButtonAttachment> reverbSwitchAttachment;
    juce::Slider reverbTimeKnob;
    std::unique_ptr<SliderAttachment> reverbTimeAttachment;
    juce::Slider reverbToneKnob;
    std::unique_ptr<SliderAttachment> reverbToneAttachment;
    juce::Slider reverbMixKnob;
    std::unique_ptr<SliderAttachment> reverbMixAttachment;

    juce::ToggleButton delaySwitch;
    std::unique_ptr<ButtonAttachment> delaySwitchAttachment;
    juce::Slider delayTimeKnob;
    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    juce::Slider delayFeedbackKnob;
    std::unique_ptr<SliderAttachment> delayFeedbackAttachment;
    juce::Slider delayMixKnob;
    std::unique_ptr<SliderAttachment> delayMixAttachment;

    juce::Slider compressionKnob;
    std::unique_ptr<SliderAttachment> compressionAttachment;
    juce::ToggleButton compressorSwitch;
    std::unique_ptr<ButtonAttachment> compressorSwitchAttachment;

    juce::Slider chorusRateKnob;
    std::unique_ptr<SliderAttachment> chorusRateAttachment;
    juce::Slider chorusDepthKnob;
    std::unique_ptr<SliderAttachment> chorusDepthAttachment;
    juce::Slider chorusMixKnob;
    std::unique_ptr<SliderAttachment> chorusMixAttachment;
    juce::ToggleButton chorusSwitch;
    std::unique_ptr<ButtonAttachment> chorusSwitchAttachment;

    juce::AudioProcessorValueTreeState& valueTreeState;
    PictureCache::Holder pictureCache;

    // Last: it is destroyed first, and takes itself off the bar before it goes.
    OwnedLookAndFeel<EffectsLookAndFeel> effectsLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsBar)
};
