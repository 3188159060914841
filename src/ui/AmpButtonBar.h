#pragma once

#include "engine/ProcessorInterfaces.h"
#include "ui/AmpButtonBarBase.h"

// The knob bar of the amplifier view: eight filmstrip knobs bound to the amplifier parameters and the clip
// LED above the input knob. It paints nothing of its own: the amplifier picture behind shows through, with
// the knobs' scales printed on it.
class AmpButtonBar : public AmpButtonBarBase, public SoundSettingsChangeNotification
{
public:
    AmpButtonBar (juce::AudioProcessorValueTreeState& valueTreeState, ZarvoAudioProcessor& processor);
    ~AmpButtonBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The knobs follow a model change by themselves: the look-and-feel reads the model's knob set at every
    // paint, and the processor repaints the editor after the change.
    void soundSettingsChanged() override;

    // Where the bar lies in the amplifier view, and the clip LED in the bar.
    static constexpr int barX = 0, barY = 580, barWidth = 1442, barHeight = 160;
    static juce::Rectangle<int> getClipLedBounds() { return { 503, 15, 32, 32 }; }

private:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    juce::Slider inputKnob;
    std::unique_ptr<Attachment> inputAttachment;
    juce::Slider presenceKnob;
    std::unique_ptr<Attachment> presenceAttachment;
    juce::Slider outputKnob;
    std::unique_ptr<Attachment> outputAttachment;
    juce::Slider driveKnob;
    std::unique_ptr<Attachment> driveAttachment;
    juce::Slider bassKnob;
    std::unique_ptr<Attachment> bassAttachment;
    juce::Slider middleKnob;
    std::unique_ptr<Attachment> middleAttachment;
    juce::Slider trebleKnob;
    std::unique_ptr<Attachment> trebleAttachment;
    juce::Slider masterKnob;
    std::unique_ptr<Attachment> masterAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpButtonBar)
};
