/*
 * Builds the pedal board from one static table of member pointers: per pedal a footswitch, its
 * attachment and on-parameter, its click area, its LED and its knobs. The constructor, resized,
 * buttonClicked and findLed all walk that same table, so a pedal added as a row is set up, laid
 * out and wired without other changes. Each LED follows its footswitch's toggle state: it is set
 * once after the attachments exist and again on every click of that switch.
 */
#include "ui/EffectsBar.h"

#include "BinaryData.h"
#include "model/ZarvoConstants.h"
#include "ui/AttachedKnob.h"

namespace
{
// Every pedal's knobs share one row; the footswitch click areas and LEDs sit over the picture's own.
constexpr int knobTop = 80;
// Shared by every knob; only each knob's x comes from the table.
constexpr int knobSize = 75;
constexpr int ledSize = 60;
constexpr int switchWidth = 226, switchHeight = 145;

// A footswitch's click area, placed over the footswitch drawn in the picture.
juce::Rectangle<int> switchAt (int x, int y) { return { x, y, switchWidth, switchHeight }; }
juce::Rectangle<int> ledAt (int x, int y) { return { x, y, ledSize, ledSize }; }
} // namespace

// Built once, on the first call; pointers to members let every bar use the same table.
const std::vector<EffectsBar::Pedal>& EffectsBar::pedals()
{
    using namespace ZarvoIds;
    using E = EffectsBar;
    // Knob x values step by 78 within a pedal, e.g. the overdrive's 556, 634 and 712.
    static const std::vector<Pedal> table {
        { &E::ngSwitch, &E::ngSwitchAttachment, ngOn, switchAt (33, 299), &E::ngLed, ledAt (119, 213),
          { { &E::ngThresholdKnob, &E::ngThresholdAttachment, ngThreshold, 114 } } },
        { &E::compressorSwitch, &E::compressorSwitchAttachment, compressorOn, switchAt (294, 295), &E::compressorLed, ledAt (379, 215),
          { { &E::compressionKnob, &E::compressionAttachment, compressorCompression, 374 } } },
        { &E::odSwitch, &E::odSwitchAttachment, odOn, switchAt (556, 297), &E::odLed, ledAt (641, 215),
          { { &E::odDriveKnob, &E::odDriveAttachment, odDrive, 556 },
            { &E::odToneKnob, &E::odToneAttachment, odTone, 634 },
            { &E::odLevelKnob, &E::odLevelAttachment, odLevel, 712 } } },
        { &E::chorusSwitch, &E::chorusSwitchAttachment, chorusOn, switchAt (818, 297), &E::chorusLed, ledAt (900, 214),
          { { &E::chorusRateKnob, &E::chorusRateAttachment, chorusRate, 818 },
            { &E::chorusDepthKnob, &E::chorusDepthAttachment, chorusDepth, 896 },
            { &E::chorusMixKnob, &E::chorusMixAttachment, chorusMix, 974 } } },
        { &E::delaySwitch, &E::delaySwitchAttachment, dlyOn, switchAt (1080, 297), &E::delayLed, ledAt (1161, 212),
          { { &E::delayTimeKnob, &E::delayTimeAttachment, dlyTime, 1080 },
            { &E::delayFeedbackKnob, &E::delayFeedbackAttachment, dlyFeedback, 1158 },
            { &E::delayMixKnob, &E::delayMixAttachment, dlyMix, 1236 } } },
        { &E::reverbSwitch, &E::reverbSwitchAttachment, reverbOn, switchAt (1342, 297), &E::reverbLed, ledAt (1423, 212),
          { { &E::reverbTimeKnob, &E::reverbTimeAttachment, reverbTime, 1342 },
            { &E::reverbToneKnob, &E::reverbToneAttachment, reverbTone, 1420 },
            { &E::reverbMixKnob, &E::reverbMixAttachment, reverbMix, 1498 } } },
    };
    return table;
}

// Set on the bar, the look and feel reaches every child that has none of its own.
EffectsBar::EffectsBar (juce::AudioProcessorValueTreeState& tree) : valueTreeState (tree)
{
    // Every knob and switch draws with it: pedal filmstrips, and footswitches that draw nothing.
    effectsLookAndFeel.attachTo (*this);

    for (const auto& pedal : pedals())
    {
        for (const auto& k : pedal.knobs)
            setupAttachedKnob (*this, this->*k.knob, valueTreeState, k.parameterId, this->*k.attachment);

        auto& footswitch = this->*pedal.footswitch;
        // The switch's component ID is its parameter ID, so it can be found by name as the knobs
        // are.
        footswitch.setComponentID (pedal.onParameterId);
        this->*pedal.attachment = std::make_unique<ButtonAttachment> (valueTreeState, pedal.onParameterId, footswitch);
        footswitch.addListener (this);
        addAndMakeVisible (footswitch);

        auto& led = this->*pedal.led;
        // The LED's ID is the switch's ID with "_led" appended, which findLed does not need.
        led.setComponentID (juce::String (pedal.onParameterId) + "_led");
        addAndMakeVisible (led);
    }

    // The attachments have set each switch to its parameter.
    for (const auto& pedal : pedals())
        (this->*pedal.led).setLedOn ((this->*pedal.footswitch).getToggleState());
}

// Takes the look and feel off before the bar's members are destroyed.
EffectsBar::~EffectsBar()
{
    effectsLookAndFeel.detachAll();
}

// Drawn at its own size from the top left, not scaled to the bar.
void EffectsBar::paint (juce::Graphics& g)
{
    g.drawImageAt (pictureCache->fromMemory (BinaryData::PEDALBOARD_BIG_2022_png, BinaryData::PEDALBOARD_BIG_2022_pngSize), 0, 0);
}

// Fixed positions from the table; the bar's size does not move them.
void EffectsBar::resized()
{
    for (const auto& pedal : pedals())
    {
        (this->*pedal.footswitch).setBounds (pedal.switchBounds);
        for (const auto& k : pedal.knobs)
            (this->*k.knob).setBounds (k.x, knobTop, knobSize, knobSize);
        (this->*pedal.led).setBounds (pedal.ledBounds);
    }
}

// A button matching no pedal changes nothing.
void EffectsBar::buttonClicked (juce::Button* button)
{
    for (const auto& pedal : pedals())
        if (button == &(this->*pedal.footswitch))
            (this->*pedal.led).setLedOn (button->getToggleState());
}

// Walks the table; null for an ID that is no pedal's on-parameter.
OnOffLed* EffectsBar::findLed (const juce::String& onParameterId) noexcept
{
    for (const auto& pedal : pedals())
        if (onParameterId == pedal.onParameterId)
            return &(this->*pedal.led);
    return nullptr;
}
