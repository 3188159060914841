/*
 * Tests one slot's microphone view: a MicrophoneContainer for cab1 holds a drag area whose picture
 * follows the mic1Position, mic1Angle and mic1Distance parameters. Position sets the picture's x,
 * angle picks one of fifteen pictures, and distance scales the shown picture about the capsule.
 * Mouse drags and wheel moves write back to the parameters inside host change gestures, which
 * GestureRecorder counts per parameter index. Bypass, a user file or another microphone either
 * hide the container or rebuild its area, and a rebuild waits until a drag ends. Changes made off
 * the message thread reach the picture only after messages are pumped; the last test checks the
 * mirrored second slot in a full MainSpeakerComponent.
 */
#include "ui/MainSpeakerComponent.h"
#include "ui/MicrophoneContainer.h"

#include "model/ZarvoConstants.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "support/SyntheticMouse.h"

#include <map>
#include <thread>

using namespace zarvo::test;
using CabIdentifier = CabMicSettingsModel::CabIdentifier;

namespace
{
// What a host sees of change gestures, per parameter index.
struct GestureRecorder : juce::AudioProcessorListener
{
    // Value changes are ignored; only gesture begins and ends are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // Keyed by parameter index; operator[] on a missing key reads 0, so an untouched index counts
    // as no gesture.
    std::map<int, int> begins, ends;
};

class MicrophonePlacementTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // The left slot, given the left half of the view.
        container = std::make_unique<MicrophoneContainer> (processor->parameterTree, CabMicSettingsModel::cab1);
        container->setBounds (0, 0, 800, 900);
        // Listening before any test step, so every gesture the area opens is counted.
        processor->addListener (&gestures);
    }

    void TearDown() override
    {
        // The listener is removed before the container goes, so nothing sent while it is destroyed
        // here is counted.
        processor->removeListener (&gestures);
        container.reset();
        ProcessorFixture::TearDown();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameterTree.getParameter (id); }
    float value (const char* id) { return processor->parameterTree.getRawParameterValue (id)->load(); }
    int indexOf (const char* id) { return parameter (id).getParameterIndex(); }

    // Sets a parameter as the host or a knob does, on the calling thread.
    void set (const char* id, float v) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v)); }

    MicrophoneDragAreaComponent& area() { return *container->getDragArea(); }
    MicrophoneComponent& mic() { return area().getMicrophone(); }

    // Events are in the area's own coordinates; down is the mouse-down point that drag and release
    // events carry.
    void press (float x, float y) { area().mouseDown (mouseEventAt (area(), area(), { x, y }, { x, y })); }
    void dragTo (float x, float y, juce::Point<float> down) { area().mouseDrag (mouseEventAt (area(), area(), { x, y }, down)); }
    void release (float x, float y, juce::Point<float> down) { area().mouseUp (mouseEventAt (area(), area(), { x, y }, down)); }

    std::unique_ptr<MicrophoneContainer> container;
    GestureRecorder gestures;
};
} // namespace

TEST_F (MicrophonePlacementTest, TheAreaAndItsMicrophoneSitWhereTheSpeakerIs)
{
    // The area reaches 464 pixels left of the container.
    EXPECT_EQ (area().getBounds(), juce::Rectangle<int> (-464, 220, 1095, 900));
    EXPECT_EQ (mic().getBounds(), juce::Rectangle<int> (mic().getX(), 0, 900, 900));
    // x is 195 times the position, truncated, so position 0.5 gives 97 rather than 98.
    EXPECT_EQ (mic().getX(), (int) (195.0f * value (ZarvoIds::mic1Position))); // the preset's position
    EXPECT_TRUE (area().getTransform().isIdentity());

    // Position 0 and 1 are the two ends of the area's 195 pixels.
    for (const auto& [position, x] : { std::pair { 0.0f, 0 }, std::pair { 1.0f, 195 }, std::pair { 0.5f, 97 } })
    {
        set (ZarvoIds::mic1Position, position);
        EXPECT_EQ (mic().getX(), x) << position;
        EXPECT_EQ (mic().getY(), 0) << position;
    }
}

TEST_F (MicrophonePlacementTest, TheAnglePicksOneOfFifteenPictures)
{
    // The table agrees with rounding angle x 14: 0.53 x 14 = 7.42 gives 7, while 0.54 x 14 = 7.56
    // gives 8.
    const std::pair<float, int> table[] = { { 0.0f, 0 }, { 0.5f, 7 }, { 0.53f, 7 }, { 0.54f, 8 }, { 1.0f, 14 } };
    for (const auto& [angle, picture] : table)
    {
        set (ZarvoIds::mic1Angle, angle);
        EXPECT_EQ (mic().getCurrentPicture(), picture) << angle;
        // Exactly the current picture is visible.
        for (int i = 0; i < MicrophoneComponent::numPictures; ++i)
            EXPECT_EQ (mic().getPicture (i)->isVisible(), i == picture) << angle << " picture " << i;
    }

    // The pictures are the microphone's own: the first cabinet's first microphone.
    const auto& first = *processor->cabMicSettingsModel.cabs.front()->mics.front();
    // A name is the prefix, a two-digit index, then _png.
    EXPECT_EQ (MicrophoneComponent::getPictureName (first.gfxPrefix, 8), first.gfxPrefix + "08_png");
    // Only the shown picture holds its decoded image.
    EXPECT_FALSE (dynamic_cast<const juce::DrawableImage*> (mic().getPicture (0))->getImage().isValid());
    EXPECT_TRUE (dynamic_cast<const juce::DrawableImage*> (mic().getPicture (14))->getImage().isValid());

    // Values the parameters never give still pick a picture of the list.
    EXPECT_EQ (MicrophoneComponent::pictureIndexForAngle (7.0f), 14);
    EXPECT_EQ (MicrophoneComponent::pictureIndexForAngle (-1.0f), 0);
    EXPECT_EQ (MicrophoneComponent::pictureIndexForAngle (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F (MicrophonePlacementTest, TheDistanceScalesThePictureAboutTheCapsule)
{
    // Distance 0 scales by 0.7, distance 1 by 1.2.
    for (const auto& [distance, scale] : { std::pair { 0.0f, 0.7f }, std::pair { 1.0f, 1.2f } })
    {
        set (ZarvoIds::mic1Distance, distance);
        const auto t = mic().getPicture (mic().getCurrentPicture())->getTransform();
        // The capsule point (720, 180) must stay put under the transform.
        float x = 720.0f, y = 180.0f;
        t.transformPoint (x, y);
        EXPECT_NEAR (x, 720.0f, 1e-3f);
        EXPECT_NEAR (y, 180.0f, 1e-3f);
        // The origin moves to 720 (1 - s), 180 (1 - s); at s = 0.7 that is (216, 54), which is a
        // scaling about (720, 180).
        float ox = 0.0f, oy = 0.0f;
        t.transformPoint (ox, oy);
        EXPECT_NEAR (ox, 720.0f * (1.0f - scale), 1e-3f) << distance;
        EXPECT_NEAR (oy, 180.0f * (1.0f - scale), 1e-3f) << distance;
    }

    // A new picture shown takes the scaling along.
    set (ZarvoIds::mic1Angle, 0.9f);
    // Distance is still 1 from the loop, so the newly shown picture must carry scale 1.2.
    const auto t = mic().getPicture (mic().getCurrentPicture())->getTransform();
    EXPECT_NEAR (t.mat00, 1.2f, 1e-5f);
}

TEST_F (MicrophonePlacementTest, SidewaysDragSetsThePositionAndHoldingBelowKeepsMovingTheDistance)
{
    // Position 0 and distance 0.5 give a known start for the drag.
    set (ZarvoIds::mic1Position, 0.0f);
    set (ZarvoIds::mic1Distance, 0.5f);
    const juce::Point<float> down { 500.0f, 300.0f };
    press (down.x, down.y);

    // Sideways only: the position follows, the distance stays.
    dragTo (597.5f, 300.0f, down);
    // 97.5 pixels right is half of 195, so position 0.5; the 0.011 tolerance covers the
    // parameter's steps.
    EXPECT_NEAR (value (ZarvoIds::mic1Position), 0.5f, 0.011f);
    EXPECT_FLOAT_EQ (value (ZarvoIds::mic1Distance), 0.5f);
    EXPECT_EQ (mic().getY(), 0);

    // Past the end the microphone stays inside the area.
    dragTo (900.0f, 300.0f, down);
    // The drag goes far past 195 pixels, yet the picture stops at x 195 and the position at 1.
    EXPECT_EQ (mic().getX(), 195);
    EXPECT_FLOAT_EQ (value (ZarvoIds::mic1Position), 1.0f);

    // 50 pixels below the mouse-down and held there: each drag event adds 0.01 until 1.
    float expected = 0.5f;
    // Sixty events from 0.5: fifty reach 1 and the last ten stay clamped, so the move counts
    // events while the mouse itself does not move.
    for (int i = 0; i < 60; ++i)
    {
        dragTo (900.0f, 350.0f, down);
        expected = juce::jmin (1.0f, expected + 0.01f);
        EXPECT_NEAR (value (ZarvoIds::mic1Distance), expected, 1e-4f) << "event " << i;
        EXPECT_EQ (mic().getY(), 0); // the picture itself does not move up or down
    }
    EXPECT_FLOAT_EQ (value (ZarvoIds::mic1Distance), 1.0f);

    // Above the mouse-down it comes closer again.
    dragTo (900.0f, 250.0f, down);
    // One event 50 pixels above takes one step back, from 1 to 0.99.
    EXPECT_NEAR (value (ZarvoIds::mic1Distance), 0.99f, 1e-4f);
    release (900.0f, 250.0f, down);
}

TEST_F (MicrophonePlacementTest, DraggingOpensAndClosesAGestureOnPositionAndDistance)
{
    const juce::Point<float> down { 300.0f, 300.0f };
    // The mouse-down opens gestures on position and distance at once.
    press (down.x, down.y);
    EXPECT_TRUE (area().isGestureOpen());
    EXPECT_EQ (gestures.begins[indexOf (ZarvoIds::mic1Position)], 1);
    EXPECT_EQ (gestures.begins[indexOf (ZarvoIds::mic1Distance)], 1);
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Position)], 0);

    dragTo (320.0f, 400.0f, down);
    release (320.0f, 400.0f, down);
    EXPECT_FALSE (area().isGestureOpen());
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Position)], 1);
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Distance)], 1);
    // A drag never opens a gesture on the angle.
    EXPECT_EQ (gestures.begins[indexOf (ZarvoIds::mic1Angle)], 0);
}

TEST_F (MicrophonePlacementTest, TheWheelTurnsTheAngleInClampedSteps)
{
    set (ZarvoIds::mic1Angle, 0.5f);
    container->resized();
    const auto at = mouseEventAt (area(), area(), { 400.0f, 300.0f }, { 400.0f, 300.0f }, {});

    // A wheel step of 0.5 moves the angle from 0.5 to 0.6, which is picture 8 (0.6 x 14 = 8.4).
    area().mouseWheelMove (at, wheelStep (0.5f));
    EXPECT_NEAR (value (ZarvoIds::mic1Angle), 0.6f, 1e-4f);
    EXPECT_EQ (mic().getCurrentPicture(), 8);

    // Five more steps would pass 1.1; both the parameter and the area's copy stop at 1.
    for (int i = 0; i < 5; ++i)
        area().mouseWheelMove (at, wheelStep (0.5f));
    EXPECT_FLOAT_EQ (value (ZarvoIds::mic1Angle), 1.0f);
    EXPECT_FLOAT_EQ (area().getAngleCopy(), 1.0f);

    // A step of -10 clamps at 0.
    area().mouseWheelMove (at, wheelStep (-10.0f));
    EXPECT_FLOAT_EQ (value (ZarvoIds::mic1Angle), 0.0f);

    // Each step is a gesture of its own.
    EXPECT_EQ (gestures.begins[indexOf (ZarvoIds::mic1Angle)], 7);
    // Seven wheel moves above, so seven gestures opened and closed.
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Angle)], 7);

    // The wheel goes on from an angle that automation set, not from an old copy.
    set (ZarvoIds::mic1Angle, 0.3f);
    // The angle was set from outside, so this step starts from 0.3 and gives 0.4.
    area().mouseWheelMove (at, wheelStep (0.5f));
    EXPECT_NEAR (value (ZarvoIds::mic1Angle), 0.4f, 1e-4f);
}

TEST_F (MicrophonePlacementTest, SmallWheelStepsAddUpAndChangesFromElsewhereAreFollowedCrossThread)
{
    // A touchpad or a precision wheel sends many small steps; the parameter keeps two decimals.
    struct Case
    {
        const char* what;
        float start;
        std::vector<float> steps;
        float expected;
    };
    // The cases agree with each wheel unit moving the angle by 0.2, summed over steps and kept to
    // two decimals: ten steps of 0.01 add 10 x 0.002 = 0.02, and one step of 0.195 adds 0.039,
    // leaving 0.539 kept as 0.54.
    const Case cases[] = {
        { "ten steps of 0.01", 0.5f, std::vector<float> (10, 0.01f), 0.52f },
        { "ten steps of -0.01", 0.5f, std::vector<float> (10, -0.01f), 0.48f },
        { "forty steps of 0.01 from 0", 0.0f, std::vector<float> (40, 0.01f), 0.08f },
        { "one step of 0.195", 0.5f, { 0.195f }, 0.54f },
        { "small steps below 0 stay at 0", 0.0f, std::vector<float> (10, -0.01f), 0.0f },
    };
    const auto at = mouseEventAt (area(), area(), { 400.0f, 300.0f }, { 400.0f, 300.0f }, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (ZarvoIds::mic1Angle, c.start);
        for (float step : c.steps)
            area().mouseWheelMove (at, wheelStep (step));
        EXPECT_NEAR (value (ZarvoIds::mic1Angle), c.expected, 1e-4f);
        // Wherever the angle ends, the picture follows it.
        EXPECT_EQ (mic().getCurrentPicture(), MicrophoneComponent::pictureIndexForAngle (value (ZarvoIds::mic1Angle)));
    }

    // Between small steps the host moves the angle, on the message thread and on a thread of its own: the wheel
    // goes on from there.
    set (ZarvoIds::mic1Angle, 0.5f);
    for (int i = 0; i < 3; ++i)
        area().mouseWheelMove (at, wheelStep (0.01f));
    // A message-thread change updates the area's copy at once; ten more steps then give 0.3 + 10 x
    // 0.002 = 0.32.
    set (ZarvoIds::mic1Angle, 0.3f);
    EXPECT_FLOAT_EQ (area().getAngleCopy(), 0.3f);
    for (int i = 0; i < 10; ++i)
        area().mouseWheelMove (at, wheelStep (0.01f));
    EXPECT_NEAR (value (ZarvoIds::mic1Angle), 0.32f, 1e-4f);

    for (int i = 0; i < 3; ++i)
        area().mouseWheelMove (at, wheelStep (0.01f));
    // A change from another thread reaches the copy only once messages run, hence the pump over
    // four refresh periods.
    std::thread host ([&] { set (ZarvoIds::mic1Angle, 0.7f); });
    host.join();
    pumpMessages (4 * MicrophoneDragAreaComponent::offThreadRefreshMs);
    EXPECT_FLOAT_EQ (area().getAngleCopy(), 0.7f);
    EXPECT_EQ (mic().getCurrentPicture(), MicrophoneComponent::pictureIndexForAngle (0.7f));
    // Ten steps down from 0.7 give 0.68.
    for (int i = 0; i < 10; ++i)
        area().mouseWheelMove (at, wheelStep (-0.01f));
    EXPECT_NEAR (value (ZarvoIds::mic1Angle), 0.68f, 1e-4f);

    // A host that sends the wheel's own change back from its thread does not take the small steps away.
    set (ZarvoIds::mic1Angle, 0.5f);
    // Each echo sends back the value the parameter then holds, at first still 0.5; 0.52 is exactly
    // what ten steps give with no echoes at all.
    for (int i = 0; i < 10; ++i)
    {
        area().mouseWheelMove (at, wheelStep (0.01f));
        const float echoed = value (ZarvoIds::mic1Angle);
        std::thread echo ([&] { set (ZarvoIds::mic1Angle, echoed); });
        echo.join();
        pumpMessages (2 * MicrophoneDragAreaComponent::offThreadRefreshMs);
    }
    EXPECT_NEAR (value (ZarvoIds::mic1Angle), 0.52f, 1e-4f);
}

TEST_F (MicrophonePlacementTest, BypassAndAUserFileHideTheMicrophoneAndABuiltInCabinetShowsItAgain)
{
    auto& model = processor->cabMicSettingsModel;
    EXPECT_TRUE (container->isVisible());

    // Each model change is checked after messages are pumped.
    model.setBypassed (CabMicSettingsModel::cab1);
    pumpMessages();
    EXPECT_FALSE (container->isVisible());

    // Choosing built-in cabinet 1 shows the slot again.
    model.setCabIndex (CabMicSettingsModel::cab1, 1);
    pumpMessages();
    EXPECT_TRUE (container->isVisible());

    // A user file hides it once more.
    model.setUserIrFile (CabMicSettingsModel::cab1, testHome().getChildFile ("cab.wav").getFullPathName());
    pumpMessages();
    EXPECT_FALSE (container->isVisible());

    // The other slot's changes leave this one alone.
    model.setBypassed (CabMicSettingsModel::cab2);
    // cab2 changes, even choosing a built-in cabinet there, leave the hidden cab1 container
    // hidden.
    model.setCabIndex (CabMicSettingsModel::cab2, 0);
    pumpMessages();
    EXPECT_FALSE (container->isVisible());

    // A layout keeps to the slot's state.
    container->resized();
    EXPECT_FALSE (container->isVisible());
}

TEST_F (MicrophonePlacementTest, AMicrophoneChangeRebuildsThePicturesButNotWhileTheUserDrags)
{
    auto& model = processor->cabMicSettingsModel;
    const auto& mics = model.cabs.front()->mics;
    // Three microphones are needed for indexes 1 and 2.
    ASSERT_GE (mics.size(), 3u);

    // Choosing microphone 1 rebuilds the area with that microphone's pictures and the same bounds.
    model.setCurrentMicIndex (CabMicSettingsModel::cab1, 1);
    pumpMessages();
    auto* rebuilt = container->getDragArea();
    EXPECT_EQ (rebuilt->getMicrophone().getPicturePrefix(), mics[1]->gfxPrefix);
    EXPECT_EQ (rebuilt->getBounds(), juce::Rectangle<int> (-464, 220, 1095, 900));

    // A preset or a program change switches the microphone in the middle of a drag: the area under the mouse
    // stays until the mouse-up, and its gestures end where they began.
    const juce::Point<float> down { 300.0f, 300.0f };
    press (down.x, down.y);
    // A change while the mouse is down: the area stays the same object and the rebuild is only
    // marked pending.
    model.setCurrentMicIndex (CabMicSettingsModel::cab1, 2);
    pumpMessages();
    EXPECT_EQ (container->getDragArea(), rebuilt);
    EXPECT_TRUE (container->isRebuildPending());
    dragTo (350.0f, 300.0f, down);
    release (350.0f, 300.0f, down);
    // One begin and one end each: the area that opened the gestures also closed them.
    EXPECT_EQ (gestures.begins[indexOf (ZarvoIds::mic1Position)], 1);
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Position)], 1);
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Distance)], 1);

    // With the mouse up, pumping messages carries out the pending rebuild.
    pumpMessages();
    EXPECT_FALSE (container->isRebuildPending());
    EXPECT_EQ (container->getDragArea()->getMicrophone().getPicturePrefix(), mics[2]->gfxPrefix);
    EXPECT_EQ (container->getDragArea()->getBounds(), juce::Rectangle<int> (-464, 220, 1095, 900));
    // The new picture stands where the parameters say.
    EXPECT_EQ (container->getDragArea()->getMicrophone().getX(), (int) (195.0f * value (ZarvoIds::mic1Position)));
}

TEST_F (MicrophonePlacementTest, AnAreaDestroyedInTheMiddleOfADragEndsItsGestures)
{
    // Destroying the container with the mouse still down must close both gestures the press
    // opened.
    press (300.0f, 300.0f);
    container.reset();
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Position)], 1);
    EXPECT_EQ (gestures.ends[indexOf (ZarvoIds::mic1Distance)], 1);
}

TEST_F (MicrophonePlacementTest, AMicrophoneTheCabinetDoesNotHaveShowsNoPicture)
{
    // The slot is written directly, and rebuild and resized are called by hand rather than through
    // the model's notifications.
    auto& slot = processor->cabMicSettingsModel.slots[0];
    // Index 99 is past the cabinet's microphones: no picture prefix, yet the angle still picks
    // picture 14.
    slot.currentMicIndex = 99;
    container->rebuild();
    container->resized();
    EXPECT_TRUE (container->getDragArea()->getMicrophone().getPicturePrefix().isEmpty());
    set (ZarvoIds::mic1Angle, 1.0f);
    EXPECT_EQ (mic().getCurrentPicture(), 14);

    slot.currentMicIndex = 0;
    // A negative cabinet index also gives an empty prefix.
    slot.currentCabIndex = -3;
    container->rebuild();
    EXPECT_TRUE (container->getDragArea()->getMicrophone().getPicturePrefix().isEmpty());
}

TEST_F (MicrophonePlacementTest, CrossThreadChangesReachThePictureOnlyThroughTheMessageThread)
{
    // All three start at 0, so the mapped controllers below visibly move them.
    set (ZarvoIds::mic1Position, 0.0f);
    set (ZarvoIds::mic1Angle, 0.0f);
    set (ZarvoIds::mic1Distance, 0.0f);

    // The audio thread's MIDI mapping pass moves all three: the listener call allocates nothing there.
    auto& mappings = processor->midiState.midiMappings;
    // Controllers 20, 21 and 22 drive position, angle and distance; at value 127 each lands on 1.
    mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::mic1Position), 20, 0);
    mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::mic1Angle), 21, 0);
    mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::mic1Distance), 22, 0);
    // Prepared before the audio thread runs processBlock.
    prepare (48000.0, 128);
    long allocations = -1;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // The MIDI buffer gets its room and its events before counting starts, so only
        // processBlock's own allocations are counted.
        midi.ensureSize (256);
        for (int cc : { 20, 21, 22 })
            midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 127), 0);
        // Where the counter is unavailable, allocations stays -1 and the zero check is skipped.
        const bool counting = AllocationCounter::isAvailable();
        if (counting)
            AllocationCounter::arm();
        processor->processBlock (buffer, midi);
        if (counting)
        {
            AllocationCounter::disarm();
            allocations = AllocationCounter::allocations();
        }
    });
    audio.join();
    if (AllocationCounter::isAvailable())
        EXPECT_EQ (allocations, 0);
    // Asserted, because the rest of the test depends on the audio thread having set the
    // parameters.
    ASSERT_FLOAT_EQ (value (ZarvoIds::mic1Position), 1.0f);

    // Nothing moved yet: the message loop has not run.
    EXPECT_EQ (mic().getX(), 0);
    // The listener calls made on the audio thread have not yet changed the picture.
    EXPECT_EQ (mic().getCurrentPicture(), 0);
    EXPECT_FLOAT_EQ (mic().getDistance(), 0.0f);

    // Four refresh periods give the message thread time to apply all three.
    pumpMessages (4 * MicrophoneDragAreaComponent::offThreadRefreshMs);
    EXPECT_EQ (mic().getX(), 195);
    EXPECT_EQ (mic().getCurrentPicture(), 14);
    EXPECT_FLOAT_EQ (mic().getDistance(), 1.0f);

    // A stream of changes from another thread while the message thread rebuilds and lays out the area.
    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        // Cycles the position from 0 to 1 in steps of 0.01 and the angle in steps of 1/36 until
        // stopped.
        for (int i = 0; ! stop.load(); ++i)
        {
            set (ZarvoIds::mic1Position, (float) (i % 101) / 100.0f);
            set (ZarvoIds::mic1Angle, (float) (i % 37) / 36.0f);
        }
    });
    // Meanwhile the message thread switches among microphones 0 to 3 twenty times, pumping 10 each
    // time, so rebuilds and layouts overlap the stream.
    for (int i = 0; i < 20; ++i)
    {
        processor->cabMicSettingsModel.setCurrentMicIndex (CabMicSettingsModel::cab1, i % 4);
        pumpMessages (10);
    }
    stop = true;
    automation.join();

    // Once the stream has stopped and messages have run, the picture must agree with the last
    // stored values.
    pumpMessages (4 * MicrophoneDragAreaComponent::offThreadRefreshMs);
    EXPECT_EQ (mic().getX(), (int) (195.0f * value (ZarvoIds::mic1Position)));
    EXPECT_EQ (mic().getCurrentPicture(), MicrophoneComponent::pictureIndexForAngle (value (ZarvoIds::mic1Angle)));
}

TEST_F (MicrophonePlacementTest, TheSecondSlotIsMirroredSoDraggingRightLowersItsPosition)
{
    // This test uses a full view rather than the fixture's container.
    container.reset();
    MainSpeakerComponent view (processor->parameterTree);
    view.setBounds (0, 0, 1600, 900);
    auto& right = *view.getMicContainer (CabMicSettingsModel::cab2).getDragArea();
    auto& left = *view.getMicContainer (CabMicSettingsModel::cab1).getDragArea();

    // Each microphone's capsule at position 1 lies on its speaker's centre, (451, 400) and (1149, 400).
    set (ZarvoIds::mic1Position, 1.0f);
    set (ZarvoIds::mic2Position, 1.0f);
    set (ZarvoIds::mic1Distance, 0.0f);
    set (ZarvoIds::mic2Distance, 0.0f);
    // The capsule's scaling centre, in the microphone component's coordinates.
    const auto capsule = juce::Point<float> (MicrophoneComponent::scaleCentreX, MicrophoneComponent::scaleCentreY);
    // At position 1 and distance 0 the capsules sit on the speaker centres, mirrored about x 800.
    EXPECT_EQ (view.getLocalPoint (&left.getMicrophone(), capsule).roundToInt(), juce::Point<int> (451, 400));
    EXPECT_EQ (view.getLocalPoint (&right.getMicrophone(), capsule).roundToInt(), juce::Point<int> (1149, 400));

    // Position 0.5 puts the picture at x 97; dragging 40 pixels right moves the mirrored slot to
    // (97 - 40) / 195, about 0.29.
    set (ZarvoIds::mic2Position, 0.5f);
    const juce::Point<float> down { 1100.0f, 500.0f };
    right.mouseDown (mouseEventAt (right, view, down, down));
    right.mouseDrag (mouseEventAt (right, view, { 1140.0f, 500.0f }, down));
    EXPECT_LT (value (ZarvoIds::mic2Position), 0.5f);
    EXPECT_NEAR (value (ZarvoIds::mic2Position), (97.0f - 40.0f) / 195.0f, 0.011f);
    right.mouseUp (mouseEventAt (right, view, { 1140.0f, 500.0f }, down));

    set (ZarvoIds::mic1Position, 0.5f);
    const juce::Point<float> leftDown { 300.0f, 500.0f };
    left.mouseDown (mouseEventAt (left, view, leftDown, leftDown));
    left.mouseDrag (mouseEventAt (left, view, { 340.0f, 500.0f }, leftDown));
    // The same drag on the left slot raises it to (97 + 40) / 195, about 0.70.
    EXPECT_NEAR (value (ZarvoIds::mic1Position), (97.0f + 40.0f) / 195.0f, 0.011f);
    left.mouseUp (mouseEventAt (left, view, { 340.0f, 500.0f }, leftDown));
}
