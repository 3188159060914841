#include "engine/cabinet/CabSim.h"
#include "engine/cabinet/Gain.h"
#include "support/ResponseMeasure.h"
#include "engine/cabinet/CabinetFixture.h"

#include <cmath>

using namespace zarvo::test;

namespace
{
using CabSimEngineTest = CabinetFixture;
using Slot = CabMicSettingsModel::CabIdentifier;

const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (CabSimBlend, PairAndWeightMoveContinuouslyWithThePosition)
{
    const struct { float p; int lower; float weight; } cases[] = {
        { 0.0f, 0, 0.0f },  { 0.1f, 0, 0.4f },  { 0.2499f, 0, 0.9996f }, { 0.25f, 1, 0.0f }, { 0.3f, 1, 0.2f },
        { 0.5f, 2, 0.0f },  { 0.75f, 3, 0.0f }, { 0.99f, 3, 0.96f },     { 1.0f, 3, 1.0f },  { -0.5f, 0, 0.0f },
        { 1.5f, 3, 1.0f },  { notANumber, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto blend = CabSim::blendFor (c.p);
        EXPECT_EQ (blend.lower, c.lower) << c.p;
        EXPECT_NEAR (blend.weight, c.weight, 1e-5f) << c.p;
    }
}

TEST (CabOutputGain, MapsTheValueOntoTheModelsRange)
{
    Gain<float> gain;
    std::atomic<float> value { 0.0f };
    gain.value = &value;
    EXPECT_EQ (gain.getRange().minDb, -36.0f);
    EXPECT_EQ (gain.getRange().maxDb, -12.0f);

    const struct { float v; float minDb; float maxDb; float expected; } cases[] = {
        { 0.5f, -10.0f, 10.0f, 1.0f },       { 0.0f, -10.0f, 10.0f, 0.3162278f }, { 1.0f, -10.0f, 10.0f, 3.1622777f },
        { 0.25f, -10.0f, 10.0f, 0.5623413f }, { 0.5f, -36.0f, -12.0f, 0.0630957f }, { 0.0f, -130.0f, -90.0f, 0.0f },
        { notANumber, -10.0f, 10.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        value = c.v;
        gain.setRange (c.minDb, c.maxDb);
        EXPECT_NEAR (gain.currentGain(), c.expected, 1e-6f) << c.v << " on " << c.minDb << ".." << c.maxDb;
    }

    gain.mode = 0;
    value = 0.7f;
    EXPECT_FLOAT_EQ (gain.currentGain(), 0.7f);
}

TEST_F (CabSimEngineTest, PositionsPlayTheirResponsesInReverseFileOrder)
{
    // Slot 0 plays microphone D1, whose file j is an impulse j + 1 samples late; position convolution k holds
    // file 4 - k, so position 0 is 5 samples late and position 1 one sample.
    const float g = micGain * normalisedImpulse;
    const struct { float p; std::vector<std::pair<int, float>> taps; } cases[] = {
        { 0.0f, { { 5, g } } },
        { 1.0f, { { 1, g } } },
        { 0.3f, { { 4, 0.8f * g }, { 3, 0.2f * g } } },
        { 0.25f, { { 4, g } } },
        { 0.5f, { { 3, g } } },
        { 0.75f, { { 2, g } } },
        { 0.9f, { { 2, 0.4f * g }, { 1, 0.6f * g } } },
    };
    for (const auto& c : cases)
    {
        setParameter (ZarvoIds::mic1Position, c.p);
        prepareEngine();
        expectTaps (impulseOut(), c.taps, "position " + std::to_string (c.p));
    }
}

TEST_F (CabSimEngineTest, ConstructionLoadsBothSlotsMicrophones)
{
    const auto names = takeRequested();
    // Both slots start on cabinet 0, microphone 0.
    for (int j = 0; j < 5; ++j)
    {
        int count = 0;
        for (const auto& name : names)
            count += name == "memory:d1_" + juce::String (j) ? 1 : 0;
        EXPECT_EQ (count, 2) << j;
    }
    EXPECT_TRUE (names.contains (DualMicrophoneProcessor::distanceResponse));
    EXPECT_TRUE (names.contains (DualMicrophoneProcessor::angleResponse));
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
}

TEST_F (CabSimEngineTest, CrossfaderMixesTheTwoMicrophones)
{
    model->setBypassed (Slot::cab2);
    settle();
    const float builtIn = micGain * normalisedImpulse; // slot 0 at position 0: five samples late
    const float bypassed = micGain * bypassGain;       // slot 1: the input 6 dB down

    const struct { float x; std::vector<std::pair<int, float>> taps; } cases[] = {
        { 0.0f, { { 5, builtIn } } },
        { 1.0f, { { 0, bypassed } } },
        { 0.5f, { { 5, 0.5f * builtIn }, { 0, 0.5f * bypassed } } },
        { 0.25f, { { 5, 0.75f * builtIn }, { 0, 0.25f * bypassed } } },
        { -1.0f, { { 5, builtIn } } },
        { 2.0f, { { 0, bypassed } } },
    };
    for (const auto& c : cases)
    {
        engine->microphones.crossfaderValue->store (c.x); // the value the engine reads, out of range too
        expectTaps (impulseOut(), c.taps, "crossfader " + std::to_string (c.x));
    }
}

TEST_F (CabSimEngineTest, BothSlotsBypassedGiveTheSameGainAtEveryCrossfaderSetting)
{
    model->setBypassed (Slot::cab1);
    model->setBypassed (Slot::cab2);
    settle();
    for (int step = 0; step <= 10; ++step)
    {
        setParameter (ZarvoIds::micsCrossfader, (float) step / 10.0f);
        const auto out = impulseOut (64);
        expectTaps (out, { { 0, 1.9952623f } }, "crossfader step " + std::to_string (step));
        EXPECT_NEAR (toDb (out[0]), 6.0, 0.01);
    }
}

TEST_F (CabSimEngineTest, CabinetOffAppliesOnlyTheOutputLevel)
{
    setParameter (ZarvoIds::cabOn, 0.0f);
    prepareEngine(); // at once where its switch is, rather than fading there
    const struct { float v; float gain; } cases[] = {
        { 0.5f, 1.0f }, { 0.0f, 0.3162278f }, { 1.0f, 3.1622777f }, { 0.75f, 1.7782794f },
    };
    for (const auto& c : cases)
    {
        setParameter (ZarvoIds::output, c.v);
        expectTaps (impulseOut (64), { { 0, c.gain } }, "output " + std::to_string (c.v));
    }
}

// Switched out, the microphones are not run; switched back in, they must not ring with what they heard
// before they went out. One of the last samples of the fade-out is an impulse (the slot's response delays it
// by five samples, so it is still inside the microphone when the fade ends); a second later the cabinet comes
// back on silence, and silence is all it may play.
TEST_F (CabSimEngineTest, SwitchedBackInTheCabinetStartsFromSilence)
{
    prepareEngine (64);
    const int fade = engine->cabinetFade.getFadeLength();
    const auto play = [this] (int length, int impulseAt) {
        juce::AudioBuffer<float> buffer (1, length);
        buffer.clear();
        if (impulseAt >= 0)
            buffer.setSample (0, impulseAt, 1.0f);
        engine->process (buffer);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    };

    play (4800, -1);
    setParameter (ZarvoIds::cabOn, 0.0f);
    play (fade - 3, -1);
    play (1, 0);
    int more = 0;
    while (! engine->cabinetFade.isOff() && more < 16)
        play (1, -1), ++more;
    ASSERT_TRUE (engine->cabinetFade.isOff());
    ASSERT_LT (more, 4) << "the impulse must still be inside the microphone when the fade ends";
    play (48000, -1);

    setParameter (ZarvoIds::cabOn, 1.0f);
    expectTaps (play (512, -1), {}, "silence after the cabinet came back");
    // And it plays again as before.
    expectTaps (impulseOut(), { { 5, micGain * normalisedImpulse } }, "an impulse after the cabinet came back");
}

TEST_F (CabSimEngineTest, OutputRangeFollowsTheModel)
{
    setParameter (ZarvoIds::cabOn, 0.0f);
    prepareEngine();
    setParameter (ZarvoIds::output, 0.0f);

    auto other = std::make_shared<SoundSettings>();
    other->maxMinSettings[1] = { -20.0f, 0.0f };
    engine->setSoundSettings (other);
    EXPECT_EQ (engine->getSoundSettings(), other);
    expectTaps (impulseOut (16), { { 0, 0.1f } }, "pair (-20, 0)");

    engine->setSoundSettings (nullptr);
    expectTaps (impulseOut (16), { { 0, 0.1f } }, "no model keeps the range");
}

TEST_F (CabSimEngineTest, BlocksLongerThanPreparedArePlayedInPieces)
{
    prepareEngine (64);
    const auto out = impulseOut (1000);
    expectTaps (out, { { 5, micGain * normalisedImpulse } }, "1000 samples after preparing for 64");

    // Before any preparation the block passes unchanged.
    setParameter (ZarvoIds::output, 0.0f);
    CabSimEngine fresh (&processor->parameterTree, model.get());
    juce::AudioBuffer<float> buffer (1, 8);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    fresh.setSoundSettings (soundSettings);
    fresh.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f);
}

TEST_F (CabSimEngineTest, MicrophoneAndCabinetChangesArriveAsPendingResponses)
{
    model->setCurrentMicIndex (Slot::cab1, 1); // D2: file j is j + 11 samples late
    pumpMessages (20);
    EXPECT_TRUE (engine->microphones.cabSims[0].positionConvolutions[0]->hasPendingChange());
    settle();
    expectTaps (impulseOut(), { { 15, micGain * normalisedImpulse } }, "microphone D2 at position 0");

    model->setCabIndex (Slot::cab1, 0); // same cabinet, state built-in already: nothing happens
    pumpMessages (20);
    EXPECT_FALSE (engine->microphones.cabSims[0].positionConvolutions[0]->hasPendingChange());
}

TEST_F (CabSimEngineTest, HostileSlotValuesFromAStateNeverPickAMissingMicrophone)
{
    const auto state = juce::parseXML (
        "<UserCabSettings>"
        "<CabSetting currentMicIndex=\"99\" cabState=\"0\" userIRFile=\"\" currentCabIndex=\"1\" cabId=\"0\"/>"
        "<CabSetting currentMicIndex=\"-4\" cabState=\"9\" userIRFile=\"../../x\" currentCabIndex=\"77\" cabId=\"1\"/>"
        "</UserCabSettings>");
    takeRequested();
    model->readUserCabSettings (state.get());
    settle();
    const auto names = takeRequested();
    EXPECT_TRUE (names.contains ("memory:t1_0")) << names.joinIntoString (",");

    // Indices written straight into a slot (past the model's checks) fall back to microphone 0 too.
    model->slots[0].currentCabIndex = 5;
    model->slots[0].currentMicIndex = 12;
    engine->microphones.cabModelChanged (Slot::cab1, CabMicSettingsModel::CabModelChangeNotification::micChanged);
    EXPECT_TRUE (takeRequested().contains ("memory:d1_0"));
    model->slots[0].currentCabIndex = 1;
    model->slots[0].currentMicIndex = 1; // "Tones" has one microphone
    engine->microphones.cabModelChanged (Slot::cab1, CabMicSettingsModel::CabModelChangeNotification::micChanged);
    EXPECT_TRUE (takeRequested().contains ("memory:t1_0"));

    // Notifications for slots the engine does not have are ignored.
    engine->microphones.cabModelChanged ((Slot) 2, CabMicSettingsModel::CabModelChangeNotification::cabChanged);
    engine->microphones.cabModelChanged ((Slot) -1, CabMicSettingsModel::CabModelChangeNotification::userIrChanged);
    EXPECT_TRUE (takeRequested().isEmpty());

    // An unknown state written straight into a slot still plays something finite.
    for (int state : { 9, -1, 3 })
    {
        model->slots[0].cabState = state;
        for (float s : impulseOut())
            ASSERT_TRUE (std::isfinite (s));
    }
}

TEST_F (CabSimEngineTest, CrossThreadAUserFileOfEveryAcceptedFormatPlays)
{
    const struct { double rate; int bits; } formats[] = {
        { 44100.0, 16 }, { 44100.0, 24 }, { 48000.0, 16 }, { 48000.0, 24 }, { 96000.0, 16 }, { 96000.0, 24 },
    };
    for (const auto& f : formats)
    {
        // An impulse 10 ms late, which is sample 480 at the playing rate whatever the file's rate.
        const int late = (int) (f.rate / 100.0);
        const auto file = writeTempFile (makeWav (delta (2 * late, late), f.rate, f.bits),
                                         "user-" + juce::String ((int) f.rate) + "-" + juce::String (f.bits) + ".wav");
        logger().clear();
        model->setUserIrFile (Slot::cab1, file.getFullPathName());
        settle();
        EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0) << f.rate << "/" << f.bits;

        const auto out = impulseOut (1024);
        const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR ((int) (peak - out.begin()), 480, 2) << f.rate << "/" << f.bits;
        EXPECT_NEAR (out[0], 0.0f, 1e-4f) << f.rate << "/" << f.bits;
    }

    // The response is built again when the host prepares for another block size.
    prepareEngine (64);
    const auto out = impulseOut (1024);
    EXPECT_NEAR (out[0], 0.0f, 1e-4f);
    EXPECT_GT (std::abs (out[480]), 0.05f);
}

// A state that names a user file before the engine was ever prepared: the read ends first, and the first
// preparation builds the response, which the first block plays.
TEST_F (CabSimEngineTest, CrossThreadAUserFileReadBeforeTheFirstPreparationPlays)
{
    const auto file = writeTempFile (makeWav (delta (960, 480), 48000.0, 24), "before-preparation.wav");
    model->setUserIrFile (Slot::cab1, file.getFullPathName());
    pumpMessages (20);
    engine = std::make_unique<CabSimEngine> (&processor->parameterTree, model.get(),
                                             [this] (const juce::String& name, int& size) { return lookUp (name, size); });
    engine->setSoundSettings (soundSettings);
    waitForReads();
    EXPECT_EQ (engine->microphones.targetOf (0), CabSlotPlayback::user);

    prepareEngine();
    const auto out = impulseOut (1024);
    EXPECT_NEAR (out[0], 0.0f, 1e-4f);
    EXPECT_NEAR (out[480], micGain * normalisedImpulse, 1e-4f);
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
}

TEST_F (CabSimEngineTest, CrossThreadAnUnsupportedUserFileBypassesTheSlotWithOneWarning)
{
    const auto good = writeTempFile (makeWav (delta (960, 480), 48000.0, 24), "user-good.wav");
    model->setUserIrFile (Slot::cab1, good.getFullPathName());
    settle();
    const auto* user = engine->microphones.currentUserConvolution (0);
    ASSERT_NE (user, nullptr);
    ASSERT_EQ (user->getCurrentIRSize(), 960);

    const juce::File refused[] = {
        writeTempFile (makeWav (delta (960, 480), 48000.0, 32), "user-float.wav"),
        writeTempFile (makeWav (delta (960, 480), 88200.0, 16), "user-88200.wav"),
        writeTempFile (makeInt32Wav (delta (960, 480), 48000.0), "user-int32.wav"),
        testHome().getChildFile ("user-missing.wav"),
    };
    for (const auto& file : refused)
    {
        logger().clear();
        model->setUserIrFile (Slot::cab1, file.getFullPathName());
        settle();
        EXPECT_EQ (logger().countStartingWith ("WARNING: "), 1) << file.getFileName();
        EXPECT_EQ (model->getCabState (Slot::cab1), CabMicSettingsModel::userIr);
        expectTaps (impulseOut (1024), { { 0, micGain * bypassGain } }, file.getFileName().toStdString());
        // The slot keeps the last usable response.
        EXPECT_EQ (engine->microphones.currentUserConvolution (0), user);
        EXPECT_EQ (user->getCurrentIRSize(), 960);
    }

    logger().clear();
    model->setUserIrFile (Slot::cab1, good.getFullPathName());
    settle();
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
    EXPECT_NEAR (impulseOut (1024)[0], 0.0f, 1e-4f);
}

TEST_F (CabSimEngineTest, AUserStateWithoutAFileIsBypassed)
{
    const auto state = juce::parseXML (
        "<UserCabSettings><CabSetting currentMicIndex=\"0\" cabState=\"1\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"0\"/>"
        "</UserCabSettings>");
    model->readUserCabSettings (state.get());
    settle();
    expectTaps (impulseOut (64), { { 0, micGain * bypassGain } }, "user state without a file");
}

// Moving a microphone across the speaker changes the sound gradually: neighbouring positions 0.01 apart differ
// by less than 1 dB in level, including across the quarter points where the pair of responses changes.
TEST_F (CabSimEngineTest, SweepingThePositionChangesTheLevelInSmallSteps)
{
    model->setCabIndex (Slot::cab1, 1); // "Tones": the five positions differ by up to 12 dB at 100 Hz
    settle();

    const int block = 480;
    juce::AudioBuffer<float> buffer (1, block);
    double phase = 0.0;
    const double step = 2.0 * juce::MathConstants<double>::pi * 100.0 / 48000.0;
    auto runBlock = [&]
    {
        for (int i = 0; i < block; ++i, phase += step)
            buffer.setSample (0, i, (float) (0.1 * std::sin (phase)));
        engine->process (buffer);
        double sum = 0.0;
        for (int i = 0; i < block; ++i)
            sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        return sum;
    };

    std::vector<double> levels;
    for (int k = 0; k <= 100; ++k)
    {
        setParameter (ZarvoIds::mic1Position, (float) k / 100.0f);
        double sum = 0.0;
        for (int b = 0; b < 10; ++b)
        {
            const double s = runBlock();
            if (b >= 5)
                sum += s; // the last 50 ms, after the mixer's 50 ms glide: five whole periods
        }
        levels.push_back (10.0 * std::log10 (sum / (5.0 * block)));
    }

    double lowest = levels[0], highest = levels[0];
    for (size_t k = 1; k < levels.size(); ++k)
    {
        EXPECT_LT (std::abs (levels[k] - levels[k - 1]), 1.0) << "between " << (k - 1) << " and " << k << " hundredths";
        lowest = std::min (lowest, levels[k]);
        highest = std::max (highest, levels[k]);
    }
    EXPECT_GT (highest - lowest, 10.0); // the fixture spans a real range
}
