/*
 * Tests the full-screen tuner veil. The fixture builds a TunerFullScreenContainer on the processor
 * and points the tuner at a frequency the test sets by hand. It then drives the tuner by calling
 * its timer callback directly, so each tick reads whatever the fake holds at that moment. The
 * tests check the note, cents and needle readings, and which inputs show no reading. They also
 * check the needle's slide, the layout, the painting, and that the timer and the processor's tuner
 * analysis run only while the panel shows. The last two tests run inside a full editor, and one of
 * them plays the synthesised guitar through the processor.
 */
#include "support/ImageProbes.h"
#include "support/ProcessorFixture.h"
#include "ui/EditorFixture.h"
#include "ui/AnimationProxies.h"
#include "ui/PanelClicks.h"
#include "ui/TunerFullScreenContainer.h"

#include "ReferenceGuitar.h"

#include <cmath>
#include <limits>

namespace
{
using namespace zarvo::test;

// A frequency source the test sets by hand.
struct FakeTunerData : IMixedTunerData
{
    // Returns exactly what the test last stored, so each tick sees that value unchanged.
    float getFrequency() override { return frequency; }
    // Zero is read as no pitch, so a fresh fixture shows no reading until a test stores a
    // frequency.
    float frequency = 0.0f;
};

// The frequency that lies `cents` away from A4, the way the tuner measures it.
float centsFromA4 (double cents) { return (float) (440.0 * std::pow (2.0, cents / 1200.0)); }

class TunerPanelTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Built after the base SetUp because the container needs the processor it creates.
        container = std::make_unique<TunerFullScreenContainer> (*processor);
        container->setBounds (0, 0, 1600, 900);
        // The fake is declared before the container, so it is destroyed after the tuner that
        // points at it.
        tuner().tunerData = &fake;
    }

    void TearDown() override
    {
        // The tuner goes first: destroying it clears the processor's tunerActive flag, as the
        // analysis test shows, and that must happen before the processor fixture is torn down.
        container.reset();
        ProcessorFixture::TearDown();
    }

    TunerUIComponent& tuner() { return container->tunerUIComponent; }

    // One timer tick with this frequency; the needle's slide is taken to its end.
    void show (float frequency)
    {
        fake.frequency = frequency;
        tuner().timerCallback();
        // Passing true moves the needle to its destination, so getX() reads the final place
        // straight after the tick.
        tuner().needleAnimator.cancelAllAnimations (true);
    }

    // Note, cents and needle must show or hide together; the EXPECTs report a mismatch, and the
    // result is true only when all three show.
    bool readingShown()
    {
        auto& t = tuner();
        EXPECT_EQ (t.noteLabel.isVisible(), t.centsLabel.isVisible());
        EXPECT_EQ (t.noteLabel.isVisible(), t.needle.isVisible());
        return t.noteLabel.isVisible() && t.centsLabel.isVisible() && t.needle.isVisible();
    }

    FakeTunerData fake;
    std::unique_ptr<TunerFullScreenContainer> container;
};
} // namespace

TEST_F (TunerPanelTest, ReadingsOfNoteCentsAndNeedle)
{
    // A null cents text or negative needleX leaves that check out for the row. The cents rows sit
    // either side of the 4-cent in-tune limit. The expected positions fit 490 plus 9 px per cent,
    // taken down to a whole pixel: -3.9 cents gives 454.9 and so 454.
    const struct
    {
        float frequency;
        const char* note;
        const char* cents;
        int needleX;
        bool inTune;
    } table[] = {
        { 440.0f, "A", "0.0", 490, true },
        { 445.0f, "A", "20", 666, false },
        { 20.1f, "E", nullptr, -1, false }, // E0, the nearest note
        { centsFromA4 (-3.9), "A", "-3.9", 454, true },
        { centsFromA4 (-4.1), "A", "-4.1", 453, false },
        { centsFromA4 (48.7), "A", "49", 928, false },
        { 82.41f, "E", nullptr, -1, true },      // the low E string
        { 12543.85f, "G", nullptr, -1, true },   // G9, the highest note with a name
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.frequency);
        show (row.frequency);
        EXPECT_TRUE (readingShown());
        EXPECT_EQ (tuner().noteLabel.getText(), row.note);
        if (row.cents != nullptr)
            EXPECT_EQ (tuner().centsLabel.getText(), row.cents);
        if (row.needleX >= 0)
            EXPECT_EQ (tuner().needle.getX(), row.needleX);
        EXPECT_EQ (tuner().needle.isInTune(), row.inTune);
        // Only x follows the reading; the needle keeps its 20×20 size at y 134.
        EXPECT_EQ (tuner().needle.getBounds().withX (0), juce::Rectangle<int> (0, 134, 20, 20));
    }
}

TEST_F (TunerPanelTest, NoReadingForWhatIsNoPitchOrBeyondTheNoteNames)
{
    // The set covers zero, 20 Hz just below the 20.1 Hz that still shows, a negative value, NaN,
    // both infinities, values above G9, and values far beyond any pitch.
    const float nothing[] = { 0.0f, 20.0f, -440.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              13000.0f, 48000.0f, 1.0e30f, std::numeric_limits<float>::max() };
    for (const float frequency : nothing)
    {
        SCOPED_TRACE (frequency);
        // A valid reading first, so the hidden panel proves that this frequency hid it, not an
        // earlier state.
        show (440.0f);
        ASSERT_TRUE (readingShown());
        show (frequency);
        EXPECT_FALSE (readingShown());
        // The static readingFor must agree with what the panel showed.
        EXPECT_FALSE (TunerUIComponent::readingFor (frequency).shown);
    }
}

TEST_F (TunerPanelTest, HiddenNeedleStaysHiddenWhenItsSlideWouldHaveEnded)
{
    show (440.0f);
    // A new reading starts a slide; the next tick has no pitch. The slide must not bring the needle back.
    fake.frequency = 445.0f;
    tuner().timerCallback();
    EXPECT_TRUE (tuner().needleAnimator.isAnimating (&tuner().needle));
    fake.frequency = std::numeric_limits<float>::quiet_NaN();
    // This NaN tick has to end the running slide as well as hide the needle; otherwise the
    // finishing animation would put the needle back.
    tuner().timerCallback();
    // Waits past the slide's full length, so a slide left running would have finished by now.
    pumpMessages (TunerUIComponent::needleMoveMs + 100);
    EXPECT_FALSE (tuner().needle.isVisible());
    EXPECT_FALSE (tuner().needleAnimator.isAnimating (&tuner().needle));
}

TEST_F (TunerPanelTest, NeedleSlidesToANewPlaceOnly)
{
    show (440.0f);
    // 440 Hz is 0 cents, the centre of the 1000-wide tuner.
    EXPECT_EQ (tuner().lastNeedleX, 490);
    fake.frequency = 445.0f;
    tuner().timerCallback();
    EXPECT_TRUE (tuner().needleAnimator.isAnimating (&tuner().needle));
    // 445 Hz is about 19.56 cents, so 490 + 176 = 666, matching the table row.
    EXPECT_EQ (tuner().needleAnimator.getComponentDestination (&tuner().needle).getX(), 666);
    // The next tick during the slide: where a picture of the needle slides in its place, the needle itself
    // stays hidden, or two needles would show.
    tuner().timerCallback();
    // The hidden-needle check only holds where proxies can animate.
    if (canAnimateWithProxies())
        EXPECT_FALSE (tuner().needle.isVisible());
    tuner().needleAnimator.cancelAllAnimations (true);
    EXPECT_TRUE (tuner().needle.isVisible());

    // The same reading again: nothing moves and nothing is repainted.
    {
        // The counter is scoped so it counts only the repeat tick. The fake still holds 445 Hz, so
        // the reading equals the last one.
        RepaintCounter repaints (tuner());
        tuner().timerCallback();
        EXPECT_EQ (repaints.count(), 0);
    }
    EXPECT_FALSE (tuner().needleAnimator.isAnimating (&tuner().needle));
    EXPECT_TRUE (tuner().needle.isVisible());
    EXPECT_EQ (tuner().needle.getX(), 666);

    // Nor while there is no reading.
    show (0.0f);
    RepaintCounter repaints (tuner());
    tuner().timerCallback();
    EXPECT_EQ (repaints.count(), 0);
}

TEST (TunerTexts, CentsToTwoSignificantDigits)
{
    const std::pair<float, const char*> table[] = {
        { 0.0f, "0.0" },    { -0.0f, "0.0" },     { 0.456f, "0.46" }, { 12.345f, "12" }, { 9.99f, "10.0" },
        { -49.96f, "-50" }, { 19.56f, "20" },     { -3.99f, "-4.0" }, { 50.0f, "50" },   { 1.0f, "1.00" },
        { -0.05f, "-0.050" }, { 0.0001234f, "0.00012" },
    };
    for (const auto& [cents, text] : table)
        EXPECT_EQ (TunerUIComponent::centsText (cents), text) << cents;
}

TEST (TunerTexts, InTuneBelowFourCentsAndNeedleOnTheScale)
{
    // Only a magnitude strictly below 4 cents is in tune; exactly ±4 is out.
    EXPECT_TRUE (TunerUIComponent::isInTune (-3.99f));
    EXPECT_TRUE (TunerUIComponent::isInTune (3.99f));
    EXPECT_FALSE (TunerUIComponent::isInTune (-4.0f));
    EXPECT_FALSE (TunerUIComponent::isInTune (4.0f));

    // At 0 cents the 20-px needle is centred: 1000/2 − 10 = 490 and 500/2 − 10 = 240. Any cents
    // beyond ±50 stops at the ends, 40 and 940, and NaN falls back to the centre.
    const struct { int width; float cents; int x; } table[] = {
        { 1000, 0.0f, 490 },    { 1000, 19.5634f, 666 }, { 1000, -50.0f, 40 },  { 1000, 50.0f, 940 },
        { 1000, 1.0e9f, 940 },  { 1000, -1.0e9f, 40 },   { 1000, std::numeric_limits<float>::quiet_NaN(), 490 },
        { 500, 0.0f, 240 },
    };
    for (const auto& row : table)
        EXPECT_EQ (TunerUIComponent::needleX (row.width, row.cents), row.x) << row.width << " " << row.cents;

    // Every MIDI note 0..127 has a name (69 is A, 61 is C#), and anything outside that range gets
    // an empty name.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (TunerUIComponent::noteName (note).isEmpty()) << note;
    EXPECT_EQ (TunerUIComponent::noteName (69), "A");
    EXPECT_EQ (TunerUIComponent::noteName (61), "C#");
    EXPECT_TRUE (TunerUIComponent::noteName (-1).isEmpty());
    EXPECT_TRUE (TunerUIComponent::noteName (128).isEmpty());
}

TEST_F (TunerPanelTest, LayoutInTheDesignAndInASmallVeil)
{
    // The 1000×360 tuner sits centred in the 1600×900 design: (1600 − 1000)/2 = 300 and (900 −
    // 360)/2 = 270.
    EXPECT_EQ (tuner().getBounds(), juce::Rectangle<int> (300, 270, 1000, 360));

    const std::pair<juce::Component*, juce::Rectangle<int>> children[] = {
        { &tuner().titleLabel, { 0, 20, 1000, 40 } },   { &tuner().minusLabel, { 24, 104, 100, 20 } },
        { &tuner().plusLabel, { 876, 104, 100, 20 } },  { &tuner().noteLabel, { 450, 180, 100, 70 } },
        { &tuner().centsLabel, { 450, 216, 100, 70 } }, { &tuner().needle, { 40, 134, 20, 20 } },
        { tuner().closeButton.get(), { 960, 10, 30, 30 } },
    };
    for (const auto& [child, bounds] : children)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // Before any reading the labels hold placeholder texts, which the analysis test shows are
    // never visible.
    const struct { juce::Label* label; const char* text; float height; juce::Justification justification; } labels[] = {
        { &tuner().titleLabel, "TUNER", 32.0f, juce::Justification::centred },
        { &tuner().minusLabel, "-50", 16.0f, juce::Justification::centredLeft },
        { &tuner().plusLabel, "+50", 16.0f, juce::Justification::right },
        { &tuner().noteLabel, "C", 48.0f, juce::Justification::centred },
        { &tuner().centsLabel, "-50", 16.0f, juce::Justification::centred },
    };
    for (const auto& row : labels)
    {
        EXPECT_EQ (row.label->getText(), row.text);
        EXPECT_FLOAT_EQ (row.label->getFont().getHeight(), row.height) << row.text;
        EXPECT_EQ (row.label->getJustificationType(), row.justification) << row.text;
    }

    container->setBounds (0, 0, 800, 300);
    // A veil smaller than the tuner pins it at the origin instead of a negative offset; at 1100
    // wide x is (1100 − 1000)/2 = 50, while y stays 0 because 300 < 360.
    EXPECT_EQ (tuner().getBounds(), juce::Rectangle<int> (0, 0, 1000, 360));
    container->setBounds (0, 0, 1100, 300);
    EXPECT_EQ (tuner().getBounds(), juce::Rectangle<int> (50, 0, 1000, 360));
}

TEST_F (TunerPanelTest, TimerAndAnalysisRunExactlyWhileShown)
{
    auto& t = tuner();
    EXPECT_FALSE (container->isVisible());
    EXPECT_FALSE (t.isVisible());
    EXPECT_FALSE (t.isTimerRunning());
    EXPECT_FALSE (processor->tunerActive.load());

    container->setVisible (true);
    EXPECT_TRUE (t.isVisible());
    EXPECT_TRUE (t.isTimerRunning());
    // The tuner polls ten times a second.
    EXPECT_EQ (t.getTimerInterval(), 100);
    EXPECT_TRUE (processor->tunerActive.load());
    // Before the first detection the frequency is 0: the placeholder texts never show.
    EXPECT_FALSE (readingShown());

    // The close button hides the whole veil.
    clickAt (*t.closeButton, t.closeButton->getLocalBounds().getCentre());
    EXPECT_FALSE (container->isVisible());
    EXPECT_FALSE (t.isTimerRunning());
    EXPECT_FALSE (processor->tunerActive.load());

    // A tuner destroyed while shown (the editor closed over it) stops the analysis too.
    container->setVisible (true);
    ASSERT_TRUE (processor->tunerActive.load());
    container.reset();
    EXPECT_FALSE (processor->tunerActive.load());
}

// The point (1299, 629) is the last pixel inside the tuner: 300 + 1000 − 1 and 270 + 360 − 1.
TEST_F (TunerPanelTest, VeilClosesOnAClickOutsideTheTunerOnly)
{
    // Inside: the tuner's middle and corners, its title.
    expectVeilClosesOnClicksOutsideOnly (*container, tuner(), { { 800, 450 }, { 300, 270 }, { 1299, 629 }, { 350, 290 } });
}

TEST_F (TunerPanelTest, PaintsTheScaleAndTheNeedleInItsColours)
{
    container->setVisible (true);
    auto& t = tuner();
    auto picture = paintComponent (t);
    // Near the top edge nothing but the background is painted.
    EXPECT_EQ (picture.getPixelAt (500, 5).getARGB(), TunerUIComponent::backgroundColour);

    // The scale picture unscaled at (39, 124).
    const auto scale = decodeNamedPicture ("zarvo_tuner_nelio_png");
    ASSERT_EQ (scale.getBounds(), juce::Rectangle<int> (0, 0, 922, 40));
    // The reference is the scale picture drawn over the same background, so any pixel that differs
    // counts.
    const auto expected = paintInto (922, 40, [&] (juce::Graphics& g) { g.drawImageAt (scale, 0, 0); },
                                     juce::Colour (TunerUIComponent::backgroundColour));
    EXPECT_EQ (countDifferentPixels (cropped (picture, { 39, 124, 922, 40 }), expected), 0);

    for (const auto& [frequency, colour] : { std::pair<float, juce::uint32> { 440.0f, TunerNeedleComponent::inTuneColour },
                                             { 445.0f, TunerNeedleComponent::outOfTuneColour } })
    {
        show (frequency);
        auto needle = paintComponent (t.needle);
        EXPECT_EQ (needle.getPixelAt (10, 10).getARGB(), colour) << frequency;
        // Rounded corners.
        EXPECT_LT (needle.getPixelAt (0, 0).getAlpha(), 128) << frequency;
        picture = paintComponent (t);
        // y 144 is the needle's middle, 134 + 10; x is its centre wherever the reading put it.
        EXPECT_EQ (picture.getPixelAt (t.needle.getX() + 10, 144).getARGB(), colour) << frequency;
    }
}

namespace
{
// Only gives EditorFixture a name of its own for the editor-level tests.
class PanelsInEditorTest : public zarvo::test::EditorFixture
{
};
} // namespace

// The panels in the editor: an idle editor runs neither panel's timer nor the analysis; the TUNER button
// starts them, and closing the editor over an open tuner stops the analysis.
TEST_F (PanelsInEditorTest, TunerAnalysisRunsOnlyWhileItsPanelShows)
{
    auto& main = openEditor().getMainComponent();
    auto& tuner = main.tunerContainer.tunerUIComponent;
    auto& midi = main.midiContainer.midiSettingsComponent;
    EXPECT_FALSE (tuner.isTimerRunning());
    EXPECT_FALSE (midi.isTimerRunning());
    EXPECT_FALSE (processor->tunerActive.load());

    main.buttonClicked (&main.tunerButton);
    EXPECT_TRUE (tuner.isVisible());
    EXPECT_TRUE (tuner.isTimerRunning());
    EXPECT_TRUE (processor->tunerActive.load());
    EXPECT_EQ (tuner.getBounds(), juce::Rectangle<int> (300, 270, 1000, 360));
    // The tuner draws with the main component's look and feel.
    EXPECT_EQ (&tuner.getLookAndFeel(), &main.lookAndFeel.get());

    main.buttonClicked (&main.midiButton);
    EXPECT_TRUE (midi.isTimerRunning());
    // The MIDI panel is centred the same way: (1600 − 900)/2 = 350 and (900 − 660)/2 = 120.
    EXPECT_EQ (midi.getBounds(), juce::Rectangle<int> (350, 120, 900, 660));
    // A second click on the same button toggles the panel off and stops its timer.
    main.buttonClicked (&main.midiButton);
    EXPECT_FALSE (midi.isTimerRunning());

    closeEditorOf (processor.get());
    EXPECT_FALSE (processor->tunerActive.load());
}

// The whole way: the synthesised guitar's low E played through the processor while the tuner shows, read by
// the tuner's own timer.
TEST_F (PanelsInEditorTest, TunerReadsTheGuitarPlayedThroughTheProcessor)
{
    auto& main = openEditor().getMainComponent();
    auto& tuner = main.tunerContainer.tunerUIComponent;
    main.buttonClicked (&main.tunerButton);
    EXPECT_FALSE (tuner.noteLabel.isVisible());

    prepare (48000.0, 512);
    const auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::full, 48000.0);
    // The first eighth note, the open low E string.
    run (std::vector<float> (guitar.begin(), guitar.begin() + 11500), 512);
    // Waits one timer interval plus a margin, so at least one tick reads the analysed frequency.
    pumpMessages (TunerUIComponent::timerIntervalMs + 50);

    EXPECT_TRUE (tuner.noteLabel.isVisible());
    EXPECT_EQ (tuner.noteLabel.getText(), "E");
    // Low E is 82.41 Hz; a 0.3 Hz tolerance is well inside the 4-cent in-tune band.
    EXPECT_NEAR (processor->tunerEngine.getFrequency(), 82.41f, 0.3f);
    EXPECT_TRUE (tuner.needle.isInTune());
}
