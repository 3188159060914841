/*
 * Checks how knobs pick and draw frames from embedded filmstrip pictures. getKnobImageName turns a
 * prefix and a value into a picture identifier by truncating value x 59, padding it to two digits
 * and appending _png; the naming is pinned for in-range, out-of-range, NaN and infinite values.
 * KnobPaintTest points an attached AmpLookAndFeel at a model source, paints a knob and compares it
 * pixel for pixel with the frame decoded by name. Pedal knobs under EffectsLookAndFeel always use
 * the PEDALKNOB frames, and a paint is checked to allocate no more than drawing its frame.
 */
#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/EffectsLookAndFeel.h"
#include "lookandfeel/LookAndFeelFixtures.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "model/BuiltInModels.h"
#include "support/AllocationCounter.h"
#include "support/ImageProbes.h"
#include "engine/ZarvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zarvo::test;

namespace
{
// A knob value and the identifier it must produce.
struct NameCase
{
    float value;
    const char* expected;
};

// 0.5 * 59 = 29.5 and 0.999 * 59 = 58.94 truncate: frame 59 is reached only at the very top.
const NameCase nameCases[] = {
    { 0.0f, "krvn_knob_0000_png" },
    { 0.5f, "krvn_knob_0029_png" },
    { 0.999f, "krvn_knob_0058_png" },
    { 1.0f, "krvn_knob_0059_png" },
    { 1.0f / 59.0f, "krvn_knob_0001_png" },
    { 10.0f / 59.0f, "krvn_knob_0010_png" },
};

TEST (KnobImageName, TruncatesTheFrameNumberAndPadsItToTwoDigits)
{
    for (const auto& c : nameCases)
        EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("krvn_knob_00", c.value), c.expected) << c.value;
}

TEST (KnobImageName, KeepsThePrefixAsGiven)
{
    // With an empty prefix only the frame number and suffix remain.
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("", 0.5f), "29_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("PEDALKNOB00", 1.0f), "PEDALKNOB0059_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("_6171_knob_00", 0.0f), "_6171_knob_0000_png");
}

TEST (KnobImageName, OutOfRangeValuesNameNoFrameAndNeverOverflow)
{
    // 2 x 59 = 118 and -0.5 x 59 = -29.5 truncates to -29, so out-of-range values name nonexistent
    // frames. NaN names frame 00 and infinity a fixed 16-digit number, so the conversion stays
    // defined for both.
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", 2.0f), "p118_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", -0.5f), "p-29_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", std::numeric_limits<float>::quiet_NaN()), "p00_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", std::numeric_limits<float>::infinity()),
               "p1000000000000000_png");
}

// The knob positions the filmstrip pins down, and the frames they show.
struct PositionCase
{
    double value;
    const char* frame;
};

// The bottom, middle and top positions; 0.5 shows frame 29, as in the naming table.
const PositionCase positionCases[] = { { 0.0, "00" }, { 0.5, "29" }, { 1.0, "59" } };

juce::Image expectedFrame (const juce::String& prefix, const char* frame)
{
    // Some tests assert isValid on the result, since an identifier may name no embedded picture.
    const auto identifier = prefix + frame + "_png";
    return decodeNamedPicture (identifier.toRawUTF8());
}

class KnobPaintTest : public ::testing::Test
{
protected:
    // The value is set without notification, then the knob is painted through whatever
    // look-and-feel it resolves to.
    juce::Image paintAmpKnob (double value)
    {
        knob->setValue (value, juce::dontSendNotification);
        return paintComponent (*knob);
    }

    // Declared before the look-and-feel, so it is destroyed after the look-and-feel that points at
    // it; the knob, declared last, goes first.
    FakeModelSource source;
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Slider> knob = makeKnob (80);

    void SetUp() override
    {
        // On each paint the look-and-feel asks this source for the current model, so changing
        // source.current needs no reattach.
        lookAndFeel->soundSettingsSource = &source;
        lookAndFeel.attachTo (*knob);
    }
};

TEST_F (KnobPaintTest, EveryBuiltInModelPaintsItsOwnFramesAtBottomMiddleAndTop)
{
    const auto models = readBuiltInAmpModels();
    // Four built-in models are expected, so a dropped model fails here rather than being skipped.
    ASSERT_EQ (models.size(), 4u);

    for (const auto& model : models)
    {
        source.current = model;
        for (const auto& c : positionCases)
        {
            // The model's knob filename is the filmstrip prefix.
            const auto expected = expectedFrame (model->uiSettings.knobFilename, c.frame);
            ASSERT_TRUE (expected.isValid()) << model->name << " " << c.frame;
            EXPECT_EQ (countDifferentPixels (paintAmpKnob (c.value), expected), 0) << model->name << " " << c.frame;
        }
    }
}

TEST_F (KnobPaintTest, TheSameKnobShowsTheNewModelsSetAfterASwitch)
{
    source.current = modelWithKnobSet ("krvn_knob_00");
    const auto before = paintAmpKnob (0.5);
    EXPECT_EQ (countDifferentPixels (before, expectedFrame ("krvn_knob_00", "29")), 0);

    source.current = modelWithKnobSet ("drov_knob_00");
    const auto after = paintAmpKnob (0.5);
    EXPECT_EQ (countDifferentPixels (after, expectedFrame ("drov_knob_00", "29")), 0);
    // More than 1000 differing pixels show that the two knob sets really look different.
    EXPECT_GT (countDifferentPixels (before, after), 1000);
}

TEST_F (KnobPaintTest, FollowsTheProcessorsCurrentModel)
{
    ZarvoAudioProcessor processor;
    lookAndFeel->soundSettingsSource = &processor;

    for (int index : { 0, 2, 3 })
    {
        // The index is set directly, and the frame drawn follows the processor's model at paint
        // time.
        processor.ampModelList.currentAmpIndex = index;
        const auto prefix = processor.ampModelList.amps[(size_t) index]->uiSettings.knobFilename;
        EXPECT_EQ (countDifferentPixels (paintAmpKnob (1.0), expectedFrame (prefix, "59")), 0) << prefix;
    }
}

TEST_F (KnobPaintTest, DrawsNothingWithoutAModelOrWithAKnobSetThatIsNotEmbedded)
{
    // An empty knob set builds "29_png", which names no picture.
    for (const auto* knobSet : { "", "nosuch_knob_00", "krvn_knob_" })
    {
        source.current = modelWithKnobSet (knobSet);
        EXPECT_TRUE (boundsOfPixels (paintAmpKnob (0.5)).isEmpty()) << "'" << knobSet << "'";
    }

    // With no current model, or no source at all, the knob paints nothing.
    source.current = nullptr;
    EXPECT_TRUE (boundsOfPixels (paintAmpKnob (0.5)).isEmpty());

    lookAndFeel->soundSettingsSource = nullptr;
    source.current = modelWithKnobSet ("krvn_knob_00");
    EXPECT_TRUE (boundsOfPixels (paintAmpKnob (0.5)).isEmpty());
}

TEST_F (KnobPaintTest, PedalKnobsShowThePedalFramesWhateverTheModel)
{
    // As in the editor: the amplifier look-and-feel (with a model) on the main component, the pedal one on the
    // effects bar, the knob inside the bar.
    source.current = modelWithKnobSet ("krvn_knob_00");
    // A component's look-and-feel comes from its nearest ancestor that has one set. The knob
    // inside bar therefore uses the pedal look-and-feel, and the amplifier model on main is
    // ignored.
    juce::Component main, bar;
    OwnedLookAndFeel<EffectsLookAndFeel> effectsLookAndFeel;
    lookAndFeel.attachTo (main);
    effectsLookAndFeel.attachTo (bar);
    auto pedalKnob = makeKnob (70);
    main.addAndMakeVisible (bar);
    bar.addAndMakeVisible (*pedalKnob);

    for (const auto& c : positionCases)
    {
        pedalKnob->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (countDifferentPixels (paintComponent (*pedalKnob), expectedFrame ("PEDALKNOB00", c.frame)), 0)
            << c.frame;
    }
}

// The framework's software renderer allocates a little for every picture it draws; a knob paint adds nothing to
// that: its name is built on the stack and its picture comes from the picture cache.
TEST_F (KnobPaintTest, APaintAllocatesNoMoreThanDrawingItsFrameOnceTheFrameIsDecoded)
{
    // The counter cannot run under sanitizers, so the test is skipped rather than failed.
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations are not counted under sanitizers";

    source.current = modelWithKnobSet ("krvn_knob_00");
    EffectsLookAndFeel effectsLookAndFeel;
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    juce::Graphics g (image);

    // The first paint fills the picture cache; only the second is counted.
    const auto allocationsOf = [] (auto&& paint)
    {
        paint(); // the first paint decodes the frame into the picture cache
        ScopedAllocationCount counting;
        paint();
        return AllocationCounter::allocations();
    };

    const auto frame = decodeNamedPicture ("krvn_knob_0029_png");
    // The baseline is the renderer's own cost of drawing the already decoded frame.
    const auto drawingAlone = allocationsOf ([&] { g.drawImageAt (frame, 0, 0); });
    EXPECT_EQ (allocationsOf ([&] { lookAndFeel->drawRotarySlider (g, 0, 0, 80, 80, 0.5f, 0.0f, 1.0f, *knob); }),
               drawingAlone);
    EXPECT_EQ (allocationsOf ([&] { effectsLookAndFeel.drawRotarySlider (g, 0, 0, 80, 80, 0.5f, 0.0f, 1.0f, *knob); }),
               drawingAlone);

    // A frame that is not embedded costs nothing at all.
    source.current = modelWithKnobSet ("");
    // With an empty prefix no picture is found and nothing is drawn, so the paint must allocate
    // nothing.
    EXPECT_EQ (allocationsOf ([&] { lookAndFeel->drawRotarySlider (g, 0, 0, 80, 80, 0.5f, 0.0f, 1.0f, *knob); }), 0);
}
} // namespace
