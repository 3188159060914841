/*
 * Checks the pedal board bar against a live processor. Each test builds an EffectsBar on the
 * processor's parameter tree, then moves parameters, knobs or footswitches and checks both the
 * stored values and the pixels the bar paints. Pixel checks compare a snapshot of one area with
 * the board picture composed with the overlay expected there: a knob frame, the lit LED picture,
 * or nothing. A difference of 0 means that exact image shows. The two tables give each pedal's
 * click and LED areas and each knob's area, as passed to snapshot and clickAt. Changes from
 * presets, state restore, the host and the audio thread must all reach the LEDs, some only after
 * messages are pumped.
 */
#include "lookandfeel/AmpLookAndFeelBase.h"
#include "lookandfeel/EffectsLookAndFeel.h"
#include "model/ZarvoConstants.h"
#include "support/ComponentPixels.h"
#include "support/ProcessorFixture.h"
#include "engine/midi/MidiMappingList.h"
#include "ui/EffectsBar.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace zarvo::test;
using namespace ZarvoIds;

// The pedals left to right: the footswitch click area and the LED over the board picture's own.
struct PedalCase
{
    // Both the parameter id of the pedal's switch and the component ID the clicked footswitch
    // carries; findLed looks LEDs up by it too.
    const char* onId;
    // Click area, 226 x 145 for every pedal; the click test probes its four corner pixels and its
    // centre.
    juce::Rectangle<int> footswitch;
    // The 60 x 60 area that ledLooksLit compares pixel for pixel.
    juce::Rectangle<int> led;
};
// Rows are also used by index: pedals[2], [3] and [4] are the odOn, chorusOn and dlyOn rows.
const PedalCase pedals[] = {
    { ngOn, { 33, 299, 226, 145 }, { 119, 213, 60, 60 } },
    { compressorOn, { 294, 295, 226, 145 }, { 379, 215, 60, 60 } },
    { odOn, { 556, 297, 226, 145 }, { 641, 215, 60, 60 } },
    { chorusOn, { 818, 297, 226, 145 }, { 900, 214, 60, 60 } },
    { dlyOn, { 1080, 297, 226, 145 }, { 1161, 212, 60, 60 } },
    { reverbOn, { 1342, 297, 226, 145 }, { 1423, 212, 60, 60 } },
};

// The knobs and the left edge of their 75 x 75 area (the 70 x 70 frame is drawn at its top-left), row y 80.
struct KnobCase
{
    // Serves both as the slider's component ID and as the parameter id.
    const char* id;
    int x;
};
// Knobs of one pedal sit 78 pixels apart, as odDrive, odTone and odLevel at 556, 634 and 712.
const KnobCase knobs[] = {
    { ngThreshold, 114 }, { compressorCompression, 374 }, { odDrive, 556 },  { odTone, 634 },  { odLevel, 712 },
    { chorusRate, 818 },  { chorusDepth, 896 },           { chorusMix, 974 }, { dlyTime, 1080 }, { dlyFeedback, 1158 },
    { dlyMix, 1236 },     { reverbTime, 1342 },           { reverbTone, 1420 }, { reverbMix, 1498 },
};

class EffectsBarTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // The bar needs the processor's parameter tree, so it is built only after the fixture's
        // SetUp.
        makeBar();
    }

    void TearDown() override
    {
        // The bar goes first, before the fixture tears down the processor whose tree it was built
        // on.
        bar.reset();
        ProcessorFixture::TearDown();
    }

    // Also called again after bar.reset() when a test needs a bar built from parameter values set
    // beforehand.
    void makeBar()
    {
        bar = std::make_unique<EffectsBar> (processor->parameterTree);
        bar->setBounds (0, 146, 1600, 460);
        bar->setVisible (true); // as the main component shows it
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameterTree.getParameter (id); }
    // Any raw value from 0.5 up counts as on, so 0.75 is still on.
    bool isOn (const char* id) { return processor->parameterTree.getRawParameterValue (id)->load() >= 0.5f; }
    OnOffLed& led (const char* onId) { return *bar->findLed (onId); }

    juce::Image board() { return embeddedPicture ("PEDALBOARD_BIG_2022_png"); }

    // The LED's area shows the lit picture over the board when on, the board's own unlit LED when off.
    bool ledLooksLit (const PedalCase& p)
    {
        const auto shown = snapshot (*bar, p.led);
        const auto lit = composed (board(), p.led, embeddedPicture ("pedalledon_png"));
        const auto unlit = composed (board(), p.led, {});
        // Guards the check itself: if lit and unlit looked alike within 32, a match below would
        // prove nothing.
        EXPECT_GT (maxPixelDifference (lit, unlit), 32);
        // A perfect match with the lit composite means lit. Anything else must match the unlit
        // board exactly or the test fails with a message, and the result is false.
        if (maxPixelDifference (shown, lit) == 0)
            return true;
        EXPECT_EQ (maxPixelDifference (shown, unlit), 0) << "neither lit nor unlit";
        return false;
    }

    std::unique_ptr<EffectsBar> bar;
};

TEST_F (EffectsBarTest, EveryPedalKnobFollowsItsParameterBothWaysAndShowsItsFrame)
{
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto* slider = dynamic_cast<juce::Slider*> (bar->findChildWithID (k.id));
        ASSERT_NE (slider, nullptr);
        EXPECT_NEAR (slider->getInterval(), 0.01, 1.0e-6);
        const juce::Rectangle<int> area (k.x, 80, 75, 75);

        // Largest pixel difference between the knob area on screen and the board composed with the
        // frame the look-and-feel picks for value.
        const auto frameDifference = [&] (float value) {
            const auto frame = embeddedPicture (AmpLookAndFeelBase::getKnobImageName (EffectsLookAndFeel::knobSetPrefix, value));
            return maxPixelDifference (snapshot (*bar, area), composed (board(), area, frame));
        };

        // Parameter to slider. The GT 32 check after 0.99 shows that the top frame and the frame
        // one step below really differ, so the two exact matches prove different frames were
        // drawn.
        parameter (k.id).setValueNotifyingHost (1.0f);
        EXPECT_EQ (slider->getValue(), 1.0);
        EXPECT_EQ (frameDifference (1.0f), 0) << "PEDALKNOB0059_png at the top";
        parameter (k.id).setValueNotifyingHost (0.99f);
        EXPECT_NEAR (slider->getValue(), 0.99, 1.0e-6);
        EXPECT_EQ (frameDifference (0.99f), 0) << "PEDALKNOB0058_png one step below";
        EXPECT_GT (frameDifference (1.0f), 32);

        // Slider to parameter: a synchronous notification writes 0.62 to the raw value before the
        // next line reads it.
        slider->setValue (0.62, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor->parameterTree.getRawParameterValue (k.id)->load(), 0.62f);
        EXPECT_EQ (frameDifference (0.62f), 0);
    }
}

TEST_F (EffectsBarTest, AClickAtTheCornersOrCentreOfAFootswitchAreaSwitchesItsPedalAndLed)
{
    for (const auto& p : pedals)
    {
        SCOPED_TRACE (p.onId);
        const auto area = p.footswitch;
        // Rectangle right and bottom are exclusive, hence the -1: for the ngOn area x runs 33 to
        // 258 and y 299 to 443.
        const juce::Point<int> points[] = { area.getTopLeft(), { area.getRight() - 1, area.getY() },
                                            { area.getX(), area.getBottom() - 1 },
                                            { area.getRight() - 1, area.getBottom() - 1 }, area.getCentre() };
        for (const auto& point : points)
        {
            SCOPED_TRACE (point.toString());
            // Read before each click, since every click toggles; five clicks leave each pedal
            // flipped from where it began.
            const bool wasOn = isOn (p.onId);
            // clickAt returns the component hit, which must be the footswitch carrying the pedal's
            // id.
            auto* clicked = clickAt (*bar, point);
            ASSERT_NE (clicked, nullptr);
            EXPECT_EQ (clicked->getComponentID(), p.onId);
            EXPECT_EQ (isOn (p.onId), ! wasOn);
            EXPECT_EQ (led (p.onId).isLedOn(), ! wasOn);
            // The LED's flag and its pixels must both follow the parameter.
            EXPECT_EQ (ledLooksLit (p), ! wasOn);

            // The footswitch itself draws nothing, on or off: only the board shows there.
            EXPECT_EQ (maxPixelDifference (snapshot (*bar, area), composed (board(), area, {})), 0);
        }

        // No other pedal moved.
        for (const auto& other : pedals)
            if (other.onId != p.onId)
                EXPECT_EQ (isOn (other.onId), led (other.onId).isLedOn()) << other.onId;
    }

    // Just outside an area is the board, not the switch.
    for (const auto& p : pedals)
        EXPECT_EQ (bar->getComponentAt (p.footswitch.getTopLeft() - juce::Point<int> (1, 1)), bar.get()) << p.onId;
}

TEST_F (EffectsBarTest, LedsStartInTheirSwitchesStates)
{
    // Rebuilt after the switches are set, so the LEDs are checked on their starting state rather
    // than on a change they were told of.
    bar.reset();
    parameter (compressorOn).setValueNotifyingHost (1.0f);
    parameter (reverbOn).setValueNotifyingHost (1.0f);
    makeBar();

    for (const auto& p : pedals)
    {
        const bool on = juce::String (p.onId) == compressorOn || juce::String (p.onId) == reverbOn;
        EXPECT_EQ (led (p.onId).isLedOn(), on) << p.onId;
        EXPECT_EQ (ledLooksLit (p), on) << p.onId;
    }
}

// The first factory preset of a model with the delay off, and the first with it on.
std::pair<int, int> delayOffAndOnPresets (const SoundSettings& model)
{
    // -1 stays for a kind of preset the model does not have; the test asserts that both were
    // found.
    int off = -1, on = -1;
    // Looks through every preset's PARAM children for the dlyOn entry.
    for (int i = 0; i < (int) model.presets.size(); ++i)
        for (auto* param : model.presets[(size_t) i]->state->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == dlyOn)
            {
                // Same 0.5 threshold as isOn; the reference picks which of off and on gets filled.
                auto& first = param->getDoubleAttribute ("value") >= 0.5 ? on : off;
                // Only the first preset of each kind is kept.
                if (first < 0)
                    first = i;
            }
    return { off, on };
}

TEST_F (EffectsBarTest, APresetOrAStateRestoreThatTurnsTheDelayOnLightsItsLedWithoutAClick)
{
    const auto model = processor->getCurrentSoundSettings();
    const auto [off, on] = delayOffAndOnPresets (*model);
    ASSERT_GE (off, 0);
    ASSERT_GE (on, 0);
    const auto& delay = pedals[4];

    model->currentPresetIndex = off;
    // The index is set on the model, then presetChanged applies it; the LED must follow with no
    // click.
    processor->presetChanged();
    ASSERT_FALSE (isOn (dlyOn));
    EXPECT_FALSE (led (dlyOn).isLedOn());

    model->currentPresetIndex = on;
    processor->presetChanged();
    ASSERT_TRUE (isOn (dlyOn));
    EXPECT_TRUE (led (dlyOn).isLedOn());
    EXPECT_TRUE (ledLooksLit (delay));

    // A saved state with the delay off, then restored: the LED goes dark.
    model->currentPresetIndex = off;
    // Saves the state while the delay is off, moves to the on preset, then restores the saved
    // state.
    processor->presetChanged();
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    model->currentPresetIndex = on;
    processor->presetChanged();
    ASSERT_TRUE (led (dlyOn).isLedOn());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // The LED is read only after messages are pumped.
    pumpMessages();
    EXPECT_FALSE (isOn (dlyOn));
    EXPECT_FALSE (led (dlyOn).isLedOn());
    EXPECT_FALSE (ledLooksLit (delay));
}

TEST_F (EffectsBarTest, ASwitchSetToTheStateItHasCausesNoRepaint)
{
    parameter (dlyOn).setValueNotifyingHost (1.0f);
    ASSERT_TRUE (led (dlyOn).isLedOn());

    // Counts repaints of the bar from here on only, with the LED already lit.
    RepaintCounter repaints (*bar);
    parameter (dlyOn).setValueNotifyingHost (1.0f);
    // 0.75 is still above the on threshold, so the switch does not change.
    parameter (dlyOn).setValueNotifyingHost (0.75f); // still on
    // Setting the LED directly to the state it already has must not repaint either.
    led (dlyOn).setLedOn (true);
    EXPECT_EQ (repaints.count(), 0);

    // The counter does see a real change.
    parameter (dlyOn).setValueNotifyingHost (0.0f);
    // Shows the counter does register a repaint, so the zero above means something.
    EXPECT_GT (repaints.count(), 0);
    EXPECT_FALSE (led (dlyOn).isLedOn());
}

// The host automates a switch from its own thread and a MIDI controller mapped to another switch arrives on
// the audio thread: both LEDs follow once the message thread has run.
TEST_F (EffectsBarTest, CrossThreadHostAndMidiChangesReachTheLeds)
{
    // The processor must be prepared before processBlock runs on the audio thread below.
    prepare (48000.0, 128);
    // Ties controller 20 to chorusOn; the audio thread then sends that controller at value 127.
    addMidiMapping (processor->midiState.midiMappings, &parameter (chorusOn), 20, 0);

    std::thread host ([&] { parameter (odOn).setValueNotifyingHost (1.0f); });
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
        processor->processBlock (buffer, midi);
    });
    // Both threads have finished here, yet the LEDs may still lag until messages run.
    host.join();
    audio.join();

    // Pumps messages in steps of 20 while waited stays below 5000, leaving early once both LEDs
    // are lit.
    for (int waited = 0; waited < 5000 && ! (led (odOn).isLedOn() && led (chorusOn).isLedOn()); waited += 20)
        pumpMessages (20);
    EXPECT_TRUE (led (odOn).isLedOn());
    EXPECT_TRUE (led (chorusOn).isLedOn());
    // pedals[2] and [3] are the odOn and chorusOn rows, so their pixels must show lit too.
    EXPECT_TRUE (ledLooksLit (pedals[2]));
    EXPECT_TRUE (ledLooksLit (pedals[3]));
}
} // namespace
