#include "engine/graph/EQWithIR.h"
#include "engine/graph/GainProcessor.h"

#include "engine/graph/NodeTestSupport.h"
#include "model/BuiltInModels.h"
#include "support/AllocationCounter.h"
#include "support/ResponseMeasure.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
std::shared_ptr<SoundSettings> modelWithDriveRange (float minDb, float maxDb)
{
    auto model = std::make_shared<SoundSettings>();
    model->maxMinSettings[2] = { minDb, maxDb };
    return model;
}

// A model whose band `index` has delta responses: the low one at `lowDelay`, the high one at `highDelay`.
std::shared_ptr<SoundSettings> modelWithBand (int index, int lowDelay, int highDelay, float gain, float realisticGain)
{
    auto model = std::make_shared<SoundSettings>();
    auto& band = model->internalAmpSettings.eqSettings[(size_t) index];
    band.lowIrFileName = deltaResponseFile (lowDelay);
    band.highIrFileName = deltaResponseFile (highDelay);
    band.gain = gain;
    band.realisticGain = realisticGain;
    return model;
}

class EQNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { logger().clear(); }

    std::unique_ptr<EQWithIR> makeBand (const std::shared_ptr<SoundSettings>& model, int index, int block = 512)
    {
        auto node = std::make_unique<EQWithIR> (model, queue, index);
        node->bandParameter = &knob;
        node->setSoundSettings (model);
        node->prepareToPlay (48000.0, block);
        return node;
    }

    // The band's response to a unit impulse, after the tail of anything earlier has died away.
    std::vector<float> impulseResponseOf (EQWithIR& node, int length, int block = 512)
    {
        runNode (node, silence (16384), block);
        return runNode (node, impulse (length), block);
    }

    ConvolutionLoader queue;
    std::atomic<float> knob { 0.5f };
};
} // namespace

//==============================================================================
TEST (GainNodeTest, MapsTheDriveKnobOntoTheModelsRange)
{
    struct Case
    {
        float minDb, maxDb, drive, gain;
    };
    const Case table[] = {
        { -10.0f, 10.0f, 0.0f, 0.316228f },   { -10.0f, 10.0f, 0.5f, 1.0f },     { -10.0f, 10.0f, 1.0f, 3.162278f },
        { -20.0f, 10.0f, 0.0f, 0.1f },        { -20.0f, 10.0f, 1.0f, 3.162278f }, { -100.0f, 0.0f, 0.0f, 0.0f },
        { -100.0f, 0.0f, 0.5f, 0.0031623f },  { -120.0f, 20.0f, 0.0f, 0.0f },    { -120.0f, 20.0f, 1.0f, 10.0f },
    };
    const auto input = noise (1500);
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message() << c.minDb << ".." << c.maxDb << " at " << c.drive);
        std::atomic<float> drive { c.drive };
        GainProcessor node (nullptr);
        EXPECT_EQ (node.getName(), "Input Gain");
        node.driveParameter = &drive;
        node.setSoundSettings (modelWithDriveRange (c.minDb, c.maxDb));
        node.prepareToPlay (48000.0, 256);
        const auto out = runNode (node, input, 256);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], input[i] * c.gain, 2.0e-6f * std::max (1.0f, c.gain)) << i;
        if (c.gain == 0.0f)
            for (float v : out)
                ASSERT_EQ (v, 0.0f);
        if (c.gain == 1.0f)
            EXPECT_TRUE (bitIdentical (out, input));
    }
}

TEST (GainNodeTest, StartsOnItsOwnRangeAndKeepsItWithoutAModel)
{
    std::atomic<float> drive { 1.0f };
    GainProcessor node (nullptr);
    node.driveParameter = &drive;
    node.prepareToPlay (48000.0, 64);
    EXPECT_NEAR (node.gainForDrive (0.0f), juce::Decibels::decibelsToGain (-24.0f), 1.0e-7f);
    EXPECT_NEAR (runNode (node, { 1.0f }, 64)[0], juce::Decibels::decibelsToGain (24.0f), 1.0e-3f);

    node.setSoundSettings (nullptr);
    EXPECT_FLOAT_EQ (node.maxDb.load(), 24.0f);

    // A model without a third range has the reader's default of -10..10 dB.
    node.setSoundSettings (std::make_shared<SoundSettings>());
    EXPECT_NEAR (runNode (node, { 1.0f }, 64)[0], 3.162278f, 1.0e-5f);

    const auto input = noise (300);
    GainProcessor noKnob (std::make_shared<SoundSettings>());
    noKnob.prepareToPlay (48000.0, 64);
    EXPECT_TRUE (bitIdentical (runNode (noKnob, input, 64), input));
}

//==============================================================================
TEST_F (EQNodeTest, TheCentreOfTheKnobGivesExactlyTheDryInput)
{
    knob = 0.5f;
    const auto input = noise (20000);
    for (int index = 0; index < 4; ++index)
    {
        auto node = makeBand (modelWithBand (index, 3, 9, 6.0f, 1.0f), index, 480);
        EXPECT_TRUE (bitIdentical (runNode (*node, input, 480), input)) << index;
    }

    // With the built-in responses too, on every band of every model.
    for (const auto& model : readBuiltInAmpModels())
        for (int index = 0; index < 4; ++index)
        {
            auto node = makeBand (model, index, 480);
            EXPECT_TRUE (bitIdentical (runNode (*node, input, 480), input)) << model->name << " " << index;
        }
}

TEST_F (EQNodeTest, TheMixesFollowTheKnob)
{
    constexpr int lowDelay = 3, highDelay = 11;
    constexpr float eqGain = 4.0f, realisticGain = 8.0f;
    // knob, wet share, gain on the convolved signal, which response
    struct Row
    {
        float k, share, gain;
        bool high;
    };
    const Row table[] = {
        { 0.0f, 1.0f, eqGain, false },
        { 0.25f, 0.5f, eqGain, false },
        { 0.5f, 0.0f, eqGain, true },
        { 0.75f, 0.5f, 0.75f * realisticGain + eqGain, true },
        { 1.0f, 1.0f, realisticGain + eqGain, true },
    };
    for (int index = 0; index < 4; ++index)
    {
        auto node = makeBand (modelWithBand (index, lowDelay, highDelay, eqGain, realisticGain), index);
        for (const auto& row : table)
        {
            SCOPED_TRACE (testing::Message() << "band " << index << " knob " << row.k);
            knob = row.k;
            const auto out = impulseResponseOf (*node, 64);
            const float wet = row.share * row.gain * normalisedImpulse;
            for (size_t i = 0; i < out.size(); ++i)
            {
                float expected = i == 0 ? 1.0f - row.share : 0.0f;
                if ((int) i == (row.high ? highDelay : lowDelay))
                    expected += wet;
                ASSERT_NEAR (out[i], expected, 1.0e-5f) << i;
            }
        }
    }
}

TEST_F (EQNodeTest, EmptyNamesKeepTheResponsesAndTheGainsFollowTheModel)
{
    auto node = makeBand (modelWithBand (2, 5, 7, 8.0f, 0.0f), 2);
    knob = 0.0f;
    EXPECT_NEAR (impulseResponseOf (*node, 16)[5], 1.0f, 1.0e-5f);

    auto unnamed = std::make_shared<SoundSettings>();
    unnamed->internalAmpSettings.eqSettings[2].gain = 4.0f;
    node->setSoundSettings (unnamed);
    EXPECT_FALSE (node->lowIr.convolution.hasPendingChange());
    EXPECT_FALSE (node->highIr.convolution.hasPendingChange());
    EXPECT_NEAR (impulseResponseOf (*node, 16)[5], 0.5f, 1.0e-5f);
    EXPECT_EQ (logger().lines().size(), 0);
}

TEST_F (EQNodeTest, AModelChangeReachesBothSidesAtTheNextBlock)
{
    auto node = makeBand (modelWithBand (1, 5, 7, 8.0f, 0.0f), 1);
    knob = 1.0f;
    runNode (*node, silence (512), 512);

    // Only the high side runs, but the low side passes its new response on too: it loads in the background
    // now instead of when the knob next crosses the centre.
    node->setSoundSettings (modelWithBand (1, 9, 13, 8.0f, 0.0f));
    EXPECT_TRUE (node->lowIr.convolution.hasPendingChange());
    EXPECT_TRUE (node->highIr.convolution.hasPendingChange());
    runNode (*node, silence (512), 512);
    EXPECT_FALSE (node->lowIr.convolution.hasPendingChange());
    EXPECT_FALSE (node->highIr.convolution.hasPendingChange());

    knob = 0.0f;
    for (int attempt = 0; attempt < 200 && impulseResponseOf (*node, 16)[9] < 0.99f; ++attempt)
        juce::Thread::sleep (5);
    EXPECT_NEAR (impulseResponseOf (*node, 16)[9], 1.0f, 1.0e-5f);
}

TEST_F (EQNodeTest, AnUnknownResponseNameWarnsOnceWhenTheModelIsSet)
{
    auto model = std::make_shared<SoundSettings>();
    model->internalAmpSettings.eqSettings[1].lowIrFileName = "memory:NoSuchLow";
    model->internalAmpSettings.eqSettings[1].highIrFileName = "memory:NoSuchHigh";
    auto node = makeBand (model, 1);
    EXPECT_EQ (logger().lines(), juce::StringArray ({ "WARNING: No ir file found for url memory:NoSuchHigh",
                                                      "WARNING: No ir file found for url memory:NoSuchLow" }));
    knob = 0.0f;
    runNode (*node, noise (48000), 512);
    EXPECT_EQ (logger().lines().size(), 2);
}

TEST_F (EQNodeTest, OnlyOneResponseRunsAndAResetWaitsForTheAudioThread)
{
    auto node = makeBand (modelWithBand (0, 40, 40, 8.0f, 0.0f), 0, 32);
    knob = 0.0f;
    runNode (*node, silence (4096), 32);

    // An impulse into the low side; its echo is due 40 samples later, in the second block.
    runNode (*node, impulse (32), 32);
    node->reset();
    for (float v : runNode (*node, silence (64), 32))
        ASSERT_EQ (v, 0.0f);

    // The high side has not run: crossing the centre leaves the low side's state where it was.
    runNode (*node, impulse (32), 32);
    knob = 1.0f;
    runNode (*node, silence (64), 32);
    knob = 0.0f;
    EXPECT_NEAR (runNode (*node, silence (64), 32)[8], 1.0f, 1.0e-5f); // the low side's echo, where it left off
}

// At the centre nothing is convolved, but both sides still take new responses, so that they load at once.
TEST_F (EQNodeTest, AtTheCentreNoResponseRunsButBothTakeTheirChanges)
{
    auto node = makeBand (modelWithBand (2, 5, 7, 8.0f, 0.0f), 2);
    knob = 0.5f;
    const auto input = noise (3000);
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 512), input));

    node->setSoundSettings (modelWithBand (2, 9, 13, 8.0f, 0.0f));
    EXPECT_TRUE (node->lowIr.convolution.hasPendingChange());
    EXPECT_TRUE (node->highIr.convolution.hasPendingChange());
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 512), input));
    EXPECT_FALSE (node->lowIr.convolution.hasPendingChange());
    EXPECT_FALSE (node->highIr.convolution.hasPendingChange());
}

// A response that sits out (the knob at the centre, or on the other side of it) keeps its state and resumes
// from it: when it runs again the band plays exactly what a band plays that was fed only the stretches in
// which that response ran. The built-in responses are long, so a lost or a reset state would show.
TEST_F (EQNodeTest, AResponseThatSatOutResumesFromItsState)
{
    const auto models = readBuiltInAmpModels();
    ASSERT_FALSE (models.empty());
    const struct
    {
        const char* what;
        std::vector<float> knobs; // one per stretch of input; the last is the one compared
    } cases[] = {
        { "from the centre down", { 0.5f, 0.2f } },
        { "from the centre up", { 0.5f, 0.9f } },
        { "back down after a rest at the centre", { 0.1f, 0.5f, 0.1f } },
        { "back up after a rest at the centre", { 0.8f, 0.5f, 0.8f } },
        { "across the centre upwards", { 0.25f, 0.75f } },
        { "across the centre downwards", { 1.0f, 0.0f } },
        { "down, across and back", { 0.3f, 0.6f, 0.3f } },
        { "up, across and back", { 0.7f, 0.4f, 0.7f } },
    };
    const std::vector<int> blocks = { 480, 97, 480, 1, 333 }; // odd sizes, some shorter than prepared
    const int stretch = 4800;
    const auto input = noise (stretch * 3, 11);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& model = models[(size_t) 1 % models.size()];
        auto band = makeBand (model, 1, 480);
        auto reference = makeBand (model, 1, 480);

        // Both bands carry the same responses, with no fade between responses: preparation loads them, unless
        // the loader thread took the request first; then it is still loading and a second preparation finds it.
        for (auto* node : { band.get(), reference.get() })
        {
            auto loaded = [node] {
                return node->lowIr.convolution.getCurrentIRSize() > 1000 && node->highIr.convolution.getCurrentIRSize() > 1000;
            };
            for (int attempt = 0; attempt < 100 && ! loaded(); ++attempt)
            {
                juce::Thread::sleep (5);
                node->prepareToPlay (48000.0, 480);
            }
            ASSERT_TRUE (loaded());
        }

        auto play = [&] (EQWithIR& node, size_t from, size_t to) {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (1, 480);
            juce::MidiBuffer midi;
            for (size_t start = from, b = 0; start < to; ++b)
            {
                const int n = (int) std::min<size_t> ((size_t) blocks[b % blocks.size()], to - start);
                buffer.setSize (1, n, false, false, true);
                buffer.copyFrom (0, 0, input.data() + start, n);
                node.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
                start += (size_t) n;
            }
            return out;
        };

        // The side the last knob plays; the reference band hears the stretches played on that side only.
        auto side = [] (float k) { return k < 0.5f ? -1 : (k > 0.5f ? 1 : 0); };
        const int compared = side (c.knobs.back());
        size_t position = 0;
        for (size_t k = 0; k + 1 < c.knobs.size(); ++k, position += stretch)
        {
            knob = c.knobs[k];
            play (*band, position, position + stretch);
            if (side (c.knobs[k]) == compared)
                play (*reference, position, position + stretch);
        }
        knob = c.knobs.back();
        const auto resumed = play (*band, position, position + stretch);
        const auto expected = play (*reference, position, position + stretch);
        EXPECT_TRUE (bitIdentical (resumed, expected));
    }
}

TEST_F (EQNodeTest, BlocksLongerThanPreparedAndClearedBuffersAreHandled)
{
    auto node = makeBand (modelWithBand (3, 2, 50, 8.0f, 0.0f), 3, 16);
    knob = 0.0f;
    runNode (*node, silence (1024), 16);
    const auto out = runNode (*node, impulse (200), 200);
    EXPECT_NEAR (out[2], 1.0f, 1.0e-5f);

    juce::AudioBuffer<float> cleared (1, 100);
    cleared.clear();
    juce::MidiBuffer midi;
    node->processBlock (cleared, midi);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (cleared.getSample (0, i), 0.0f);
}

TEST_F (EQNodeTest, ABandWithoutAKnobPassesTheSignal)
{
    auto model = modelWithBand (0, 2, 3, 8.0f, 1.0f);
    EQWithIR node (model, queue, 0);
    node.setSoundSettings (model);
    node.prepareToPlay (48000.0, 128);
    const auto input = noise (1000);
    EXPECT_TRUE (bitIdentical (runNode (node, input, 128), input));
}

TEST_F (EQNodeTest, ProcessingAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    auto models = readBuiltInAmpModels();
    auto node = makeBand (models[0], 1, 480);
    const auto [allocations, frees] = countAudioThreadAllocations (*node, 40, 4, 480, [&] (int round) {
        node->setSoundSettings (models[(size_t) round % models.size()]);
        if (round % 5 == 0)
            node->reset();
        knob = (float) (round % 9) / 8.0f;
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

//==============================================================================
// The built-in bands at their extremes, measured at the band's centre from the node's impulse response:
// the knob at 0 cuts and at 1 boosts by about 10 dB there.
TEST_F (EQNodeTest, TheBuiltInMiddleBandsCutAndBoostAtTheirCentre)
{
    const auto models = readBuiltInAmpModels();
    ASSERT_EQ (models.size(), 4u);
    const double centres[] = { 500.0, 700.0, 750.0, 850.0 }; // in model order
    const double designDb = 10.0;

    for (size_t m = 0; m < models.size(); ++m)
    {
        SCOPED_TRACE (models[m]->name.toStdString());
        auto node = makeBand (models[m], 1);
        const double f = centres[m] / 48000.0;

        knob = 0.0f;
        const auto cut = impulseResponseOf (*node, 16384);
        knob = 1.0f;
        const auto boost = impulseResponseOf (*node, 16384);

        const double cutDb = toDb (magnitudeAt (std::vector<double> (cut.begin(), cut.end()), f));
        const double boostDb = toDb (magnitudeAt (std::vector<double> (boost.begin(), boost.end()), f));
        std::cout << "[ measured ] " << models[m]->name << " middle at " << centres[m] << " Hz: cut " << cutDb
                  << " dB, boost " << boostDb << " dB\n";
        EXPECT_NEAR (cutDb, -designDb, 1.0);
        EXPECT_NEAR (boostDb, designDb, 1.0);

        // Far from the band both extremes leave the level alone.
        for (double hz : { 60.0, 6000.0 })
        {
            EXPECT_NEAR (toDb (magnitudeAt (std::vector<double> (cut.begin(), cut.end()), hz / 48000.0)), 0.0, 1.0) << hz;
            EXPECT_NEAR (toDb (magnitudeAt (std::vector<double> (boost.begin(), boost.end()), hz / 48000.0)), 0.0, 1.0) << hz;
        }
    }
}
