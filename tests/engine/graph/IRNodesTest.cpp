/*
 * Tests for the impulse-response slot nodes, which feed impulses and noise through a node built on
 * a model and check where the dry and wet paths land and at what level. The fixture builds a node
 * in a fixed order: construct it with the model, slot name and the shared loader queue, then call
 * setSoundSettings and prepareToPlay. Tests then settle it past the fade-in and mixer smoothing
 * before measuring. Because the framework loads responses on its queue thread, model changes are
 * checked by polling the convolution's response size. The logger is cleared before every test so
 * each test counts only its own warning lines.
 */
#include "engine/graph/IRSettingProcessor.h"

#include "engine/graph/NodeTestSupport.h"
#include "model/BuiltInModels.h"
#include "support/AllocationCounter.h"
#include "support/ResponseMeasure.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// One host configuration for the parameterised suite: sample rate and block size in samples.
struct HostSettings
{
    double rate;
    int block;
};

// Names each instance from its parameters, truncating the rate, e.g. { 44100.0, 441 } becomes
// "44100_441" and { 48000.0, 37 } becomes "48000_37".
std::string describe (const HostSettings& s) { return std::to_string ((int) s.rate) + "_" + std::to_string (s.block); }

class IRNodeTest : public ::testing::Test
{
protected:
    // The logger holds lines from earlier tests, and several tests below assert exact line counts,
    // so it is emptied first.
    void SetUp() override { logger().clear(); }

    // A slot node of the given class on a model, set and prepared: the model's response is loaded by the
    // preparation, before the first block.
    template <class Node = IRSettingProcessor>
    std::unique_ptr<Node> makeNode (const std::shared_ptr<SoundSettings>& model, const juce::String& slot,
                                    double rate = 48000.0, int block = 512)
    {
        auto node = std::make_unique<Node> (model, slot, queue);
        // The model is set before prepareToPlay here; the bypass test below reverses this order so
        // that the change is still pending when blocks start.
        node->setSoundSettings (model);
        node->prepareToPlay (rate, block);
        return node;
    }

    // Silence long enough for the one-time fade-in (150 ms) and the mixer's smoothing (50 ms) to finish.
    static void settle (juce::AudioProcessor& node, double rate, int block)
    {
        // Length is 200 ms plus one block, e.g. 9600 + 512 = 10112 samples at 48 kHz with
        // 512-sample blocks, so the last partial block still leaves the full 200 ms behind.
        runNode (node, silence ((int) (rate * 0.2) + block), block);
    }

    // The node's response to a unit impulse after it has settled.
    static std::vector<float> impulseResponseOf (juce::AudioProcessor& node, double rate, int block, int length = 64)
    {
        // Without settling, the fade-in would scale the impulse and the expected levels would not
        // hold.
        settle (node, rate, block);
        return runNode (node, impulse (length), block);
    }

    // Processes silence until the node's convolution holds a response of `size` samples that it has
    // switched to (the framework loads on its queue thread and cross-fades over 50 ms).
    static bool waitForResponseSize (IRProcessor& node, int size, int block)
    {
        // Gives up after 400 tries with a 5 ms sleep each, so at least two seconds of waiting, and
        // then returns false.
        for (int attempt = 0; attempt < 400; ++attempt)
        {
            runNode (node, silence (block), block);
            // Test files of different lengths are told apart by this size, so reaching `size`
            // means the wanted response is the current one.
            if (node.convolution.getCurrentIRSize() == size)
            {
                // Settling after the switch lets the 50 ms cross-fade finish before anything is
                // measured.
                settle (node, node.sampleRate, block);
                return true;
            }
            juce::Thread::sleep (5);
        }
        return false;
    }

    // Shared by every node a test builds; each constructor receives it by reference, so it must
    // outlive them.
    ConvolutionLoader queue;
};

// Expects the output of an impulse to hold only `dry` at 0 and `wet` at `delay`.
void expectPaths (const std::vector<float>& out, float dry, int delay, float wet)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        // When `delay` is 0 both terms fall on sample 0 and add, so a single expected value covers
        // the overlap.
        const float expected = (i == 0 ? dry : 0.0f) + ((int) i == delay ? wet : 0.0f);
        EXPECT_NEAR (out[i], expected, 1.0e-5f) << "sample " << i;
    }
}
} // namespace

//==============================================================================
class IRNodeHostSettingsTest : public IRNodeTest, public ::testing::WithParamInterface<HostSettings>
{
};

// The wet level is normalisedImpulse * (1 + gain): a gain of 7 gives 1.0, a gain of 0 gives 0.125,
// and a gain of 3 gives 0.5. The dry path is expected to be silent.
TEST_P (IRNodeHostSettingsTest, PlaysTheSlotsResponseAtOnePlusTheFileGain)
{
    const auto [rate, block] = GetParam();
    const struct
    {
        int delay;
        float gain;
    } cases[] = { { 0, unityImpulseGain }, { 5, unityImpulseGain }, { 9, 0.0f }, { 17, 3.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        // Each response file is written at the host's rate, so the impulse lands at exactly
        // `delay` samples.
        auto model = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (c.delay, rate), c.gain } } } });
        auto node = makeNode (model, "ampIr", rate, block);
        // The node's gain takes the file entry's gain once the model is set.
        EXPECT_FLOAT_EQ (node->gain.load(), c.gain);
        expectPaths (impulseResponseOf (*node, rate, block), 0.0f, c.delay, normalisedImpulse * (1.0f + c.gain));
    }
}

// Below half the knob only the dry path plays. Above half the wet share is (knob − 0.5) * 2 and
// the dry share is the rest, e.g. 0.6 gives wet 0.2 and dry 0.8.
TEST_P (IRNodeHostSettingsTest, TheBlendFollowsTheUpperHalfOfTheKnob)
{
    const auto [rate, block] = GetParam();
    constexpr int delay = 7;
    auto model = modelWithSlots ({ { "gainIr", IRSettings::blend, { { deltaResponseFile (delay, rate), unityImpulseGain } } } });

    // knob, dry share, wet share
    const float table[][3] = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f },
                               { 0.6f, 0.8f, 0.2f }, { 0.75f, 0.5f, 0.5f }, { 1.0f, 0.0f, 1.0f } };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row[0]);
        // The knob is declared before the node, so the node, which holds a pointer to it, is
        // destroyed first at the end of each iteration.
        std::atomic<float> knob { row[0] };
        auto node = std::make_unique<DryWetIRSettingProcesssor> (model, "gainIr", queue);
        // The knob is attached before the model is set and the node is prepared.
        node->blendParameter = &knob;
        node->setSoundSettings (model);
        node->prepareToPlay (rate, block);
        expectPaths (impulseResponseOf (*node, rate, block), row[1], delay, row[2]);
    }
}

TEST_P (IRNodeHostSettingsTest, AfterTheKnobMovesTheMixerSettlesOnTheNewShare)
{
    const auto [rate, block] = GetParam();
    constexpr int delay = 3;
    auto model = modelWithSlots ({ { "masterIr", IRSettings::blend, { { deltaResponseFile (delay, rate), unityImpulseGain } } } });
    std::atomic<float> knob { 1.0f };
    auto node = std::make_unique<DryWetIRSettingProcesssor> (model, "masterIr", queue);
    node->blendParameter = &knob;
    node->setSoundSettings (model);
    node->prepareToPlay (rate, block);
    // A knob of 1.0 is fully wet: no dry sample, and the echo at delay 3 at unity.
    expectPaths (impulseResponseOf (*node, rate, block), 0.0f, delay, 1.0f);

    knob = 0.75f;
    // A knob of 0.75 moves halfway into the wet range, giving 0.5 on each path.
    expectPaths (impulseResponseOf (*node, rate, block), 0.5f, delay, 0.5f);
    knob = 0.2f;
    // Three blocks plus one sample, so the last call gets a one-sample block.
    const auto input = noise (block * 3 + 1);
    // Settling lets the mixer's smoothing reach the all-dry share; only then can the output match
    // the input bit for bit.
    settle (*node, rate, block);
    EXPECT_TRUE (bitIdentical (runNode (*node, input, block), input));
}

TEST_P (IRNodeHostSettingsTest, TheFadeInRampsOverTheFirstHundredAndFiftyMilliseconds)
{
    const auto [rate, block] = GetParam();
    auto model = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (0, rate), unityImpulseGain } } } });
    auto node = makeNode (model, "ampIr", rate, block);

    // E.g. 7200 samples at 48 kHz and 6615 at 44.1 kHz.
    const int ramp = (int) std::floor (rate * 0.15);
    // Constant 1.0 input through a unity delta at 0 makes the output equal the fade gain; two
    // extra blocks follow the ramp at full level.
    const auto out = runNode (*node, std::vector<float> ((size_t) ramp + 2 * (size_t) block, 1.0f), block);
    // The ramp adds one step a sample in single precision: its error grows to about 1e-4 by the end.
    for (int i : { 0, 1, 2, 99, ramp / 3, ramp / 2, ramp - 2 })
        EXPECT_NEAR (out[(size_t) i], (float) (i + 1) / (float) ramp, 2.0e-4f) << i;
    // From the ramp's last sample onward the output stays at unity with the tighter tolerance.
    for (size_t i = (size_t) ramp - 1; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 1.0f, 2.0e-5f) << i;

    // Once only: a later model change plays at full level from its first sample.
    node->setSoundSettings (model);
    // The flag stays set across the model change, so no second ramp starts.
    EXPECT_TRUE (node->fadeInStarted.load());
    EXPECT_NEAR (runNode (*node, { 1.0f }, block)[0], 1.0f, 2.0e-5f);
}

TEST_P (IRNodeHostSettingsTest, ANodeWithoutItsSlotPassesTheSignalBitIdentically)
{
    const auto [rate, block] = GetParam();
    const auto input = noise (block * 4 + 3);
    const auto otherSlot = modelWithSlots ({ { "masterIr", IRSettings::blend, { { deltaResponseFile (5, rate), 0.0f } } } });

    // Three ways the slot can be absent: a model holding only a different slot, a model with no
    // slots, and a null model.
    for (const auto& model : { otherSlot, modelWithSlots ({}), std::shared_ptr<SoundSettings>() })
    {
        auto plain = makeNode (model, "ampIr", rate, block);
        EXPECT_TRUE (bitIdentical (runNode (*plain, input, block), input));
        EXPECT_FALSE (plain->convolution.initialLoadDone.load()); // nothing was ever requested
        EXPECT_FLOAT_EQ (plain->gain.load(), 6.0f);               // and the 6.0 never applied

        std::atomic<float> knob { 1.0f };
        auto blend = std::make_unique<DryWetIRSettingProcesssor> (model, "gainIr", queue);
        blend->blendParameter = &knob;
        blend->setSoundSettings (model);
        blend->prepareToPlay (rate, block);
        EXPECT_TRUE (bitIdentical (runNode (*blend, input, block), input));
    }
    // An absent slot logs nothing, unlike a present slot with no file.
    EXPECT_EQ (logger().lines().size(), 0) << logger().lines().joinIntoString ("\n");
}

// Block sizes include ones that do not divide the rate (37, 123), besides exactly 10 ms (441 at
// 44.1 kHz).
INSTANTIATE_TEST_SUITE_P (Rates, IRNodeHostSettingsTest,
                          ::testing::Values (HostSettings { 44100.0, 441 }, HostSettings { 48000.0, 512 },
                                             HostSettings { 48000.0, 37 }, HostSettings { 96000.0, 1000 },
                                             HostSettings { 96000.0, 123 }),
                          [] (const auto& info) { return describe (info.param); });

//==============================================================================
TEST_F (IRNodeTest, AFileGainOfMinusOneSilencesTheWetPath)
{
    constexpr int delay = 6;
    // Uses the default 48 kHz rate, which matches the prepared rate below.
    const auto file = deltaResponseFile (delay);

    // A gain of −1 gives 0.125 * (1 − 1) = 0, so only silence remains on both paths.
    auto plain = makeNode (modelWithSlots ({ { "ampIr", IRSettings::always, { { file, -1.0f } } } }), "ampIr");
    expectPaths (impulseResponseOf (*plain, 48000.0, 512), 0.0f, delay, 0.0f);

    auto model = modelWithSlots ({ { "gainIr", IRSettings::blend, { { file, -1.0f } } } });
    for (float k : { 0.75f, 1.0f })
    {
        std::atomic<float> knob { k };
        DryWetIRSettingProcesssor blend (model, "gainIr", queue);
        blend.blendParameter = &knob;
        blend.setSoundSettings (model);
        blend.prepareToPlay (48000.0, 512);
        // The dry share follows the knob as before: 0.75 gives 2 * 0.25 = 0.5 and 1.0 gives 0. The
        // wet share stays 0.
        expectPaths (impulseResponseOf (blend, 48000.0, 512), 2.0f * (1.0f - k), delay, 0.0f);
    }
}

TEST_F (IRNodeTest, ABlendSlotWithoutAKnobPlaysDry)
{
    auto model = modelWithSlots ({ { "ampIr", IRSettings::blend, { { deltaResponseFile (4), unityImpulseGain } } } });
    auto node = makeNode<DryWetIRSettingProcesssor> (model, "ampIr");
    // No knob was attached, so the pointer stays null; a blending slot then plays dry only.
    ASSERT_EQ (node->blendParameter, nullptr);
    const auto input = noise (3000);
    // 3000 samples in 512-sample blocks, so the last block holds 440.
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 512), input));
}

TEST_F (IRNodeTest, ABypassedSlotPassesTheSignalAndTakesNoChange)
{
    auto model = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (4), unityImpulseGain } } } });
    // 0.5, 1.0 and NaN all keep the slot bypassed.
    for (float bypass : { 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        std::atomic<float> bypassValue { bypass };
        IRSettingProcessor node (model, "ampIr", queue);
        node.bypassParameter = &bypassValue;
        // The node is prepared before the model is set, so the change arrives while bypassed and
        // is left pending.
        node.prepareToPlay (48000.0, 512);
        node.setSoundSettings (model);
        const auto input = noise (2000);
        EXPECT_TRUE (bitIdentical (runNode (node, input, 512), input));
        // The fade-in has not begun either, since no response was ever played.
        EXPECT_TRUE (node.convolution.hasPendingChange());
        EXPECT_FALSE (node.fadeInStarted.load());

        // Just under half clears the bypass; a single 64-sample block then takes the pending
        // change.
        bypassValue = 0.49f;
        runNode (node, silence (64), 64);
        EXPECT_FALSE (node.convolution.hasPendingChange());
    }
}

TEST_F (IRNodeTest, AMissingFileIsReportedOnceWhenTheModelIsSetNeverPerBlock)
{
    // The slot exists but has no file at the selected index (one entry has no name at all).
    auto model = modelWithSlots ({ { "ampIr", IRSettings::always, {} } });
    // An entry whose file name is empty, as distinct from a slot with no entries.
    auto noName = modelWithSlots ({ { "ampIr", IRSettings::always, { { "", 0.0f } } } });

    auto node = makeNode (model, "ampIr");
    // The one warning comes from setting the model inside makeNode.
    EXPECT_EQ (logger().countStartingWith ("WARNING: IR getCurrentIrFile, no IRFile found for name:ampIr"), 1);
    EXPECT_EQ (logger().lines().size(), 1);

    const auto input = noise (48000);
    // 100 blocks of 480 samples add no line, so the lookup is not repeated per block.
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 480), input));
    EXPECT_EQ (logger().lines().size(), 1);

    node->setSoundSettings (noName);
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 480), input));
    EXPECT_EQ (logger().lines().size(), 1); // an entry with an empty name is not a missing entry

    // An index of −1 finds no entry, so setting the model warns a second time.
    node->selectedIndex = -1;
    node->setSoundSettings (noName);
    EXPECT_EQ (logger().countStartingWith ("WARNING: IR getCurrentIrFile"), 2);
    EXPECT_TRUE (bitIdentical (runNode (*node, input, 480), input));
    EXPECT_EQ (logger().lines().size(), 2);
}

TEST_F (IRNodeTest, AnUnknownMemoryNameWarnsAndKeepsTheResponse)
{
    constexpr int delay = 8;
    auto good = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (delay), unityImpulseGain } } } });
    auto node = makeNode (good, "ampIr");
    expectPaths (impulseResponseOf (*node, 48000.0, 512), 0.0f, delay, 1.0f);

    // The memory: prefix names a built-in response; this name matches none.
    auto bad = modelWithSlots ({ { "ampIr", IRSettings::always, { { "memory:NoSuchResponse", unityImpulseGain } } } });
    node->setSoundSettings (bad);
    EXPECT_EQ (logger().lines(), juce::StringArray ("WARNING: No ir file found for url memory:NoSuchResponse"));
    // The failed lookup requests nothing, so the earlier response at delay 8 keeps playing.
    EXPECT_FALSE (node->convolution.hasPendingChange());
    expectPaths (impulseResponseOf (*node, 48000.0, 512), 0.0f, delay, 1.0f);

    // A file that does not open, or a relative path, is ignored without a line.
    logger().clear();
    // One absolute path to a file that does not exist and one relative name; both make the load
    // return false.
    for (auto url : { testHome().getChildFile ("missing.wav").getFullPathName(), juce::String ("relative.wav") })
        EXPECT_FALSE (node->loadImpulseResponseFromUrl (url));
    EXPECT_EQ (logger().lines().size(), 0);
    EXPECT_FALSE (node->convolution.hasPendingChange());
}

TEST_F (IRNodeTest, AnEmptySlotNameIsAcceptedWithAWarning)
{
    // A null model and an empty slot name still construct, logging one warning.
    IRSettingProcessor node (nullptr, "", queue);
    EXPECT_EQ (logger().lines(), juce::StringArray ("WARNING: IR Empty name!"));
}

TEST_F (IRNodeTest, AModelChangeReachesTheAudioThroughTheBackgroundLoad)
{
    // Response lengths 40, 48 and 56 identify the three files by IR size.
    auto first = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (5, 48000.0, 40), unityImpulseGain } } } });
    auto second = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (9, 48000.0, 48), 3.0f } } } });
    auto third = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (13, 48000.0, 56), 1.0f } } } });
    auto node = makeNode (first, "ampIr", 48000.0, 256);
    expectPaths (impulseResponseOf (*node, 48000.0, 256), 0.0f, 5, 1.0f);

    // Two changes before the next block: only the second is requested.
    node->setSoundSettings (second);
    node->setSoundSettings (third);
    // No block has run since the changes, so the first response (size 40) is still current.
    EXPECT_EQ (node->convolution.getCurrentIRSize(), 40);
    // Waiting for 56 shows that the third model was loaded, not the second.
    ASSERT_TRUE (waitForResponseSize (*node, 56, 256));
    // The third file's gain of 1 gives 0.125 * 2 = 0.25 at delay 13.
    expectPaths (impulseResponseOf (*node, 48000.0, 256), 0.0f, 13, normalisedImpulse * 2.0f);
}

TEST_F (IRNodeTest, AResetIsCarriedOutByTheAudioThreadAtItsNextBlock)
{
    // The echo at 100 samples needs a response longer than 100, hence a length of 128.
    auto model = modelWithSlots ({ { "ampIr", IRSettings::always, { { deltaResponseFile (100, 48000.0, 128), unityImpulseGain } } } });
    auto node = makeNode (model, "ampIr", 48000.0, 64);
    settle (*node, 48000.0, 64);

    // The impulse's echo is due 100 samples later, in the second block after it.
    runNode (*node, impulse (64), 64);
    // Called outside processBlock; per the test name, the clearing happens at the next block.
    node->reset();
    // The echo would fall at sample 36 of this silence; its absence shows the reset cleared the
    // convolution's history.
    const auto out = runNode (*node, silence (128), 64);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);

    runNode (*node, impulse (64), 64);
    // 100 − 64 = 36: the echo's position within the two silent blocks.
    EXPECT_NEAR (runNode (*node, silence (128), 64)[36], 1.0f, 1.0e-5f);
}

TEST_F (IRNodeTest, BlocksLongerThanPreparedAreProcessedInPieces)
{
    // The delay of 70 exceeds the prepared block size of 32, so the echo crosses the pieces a
    // 300-sample block is split into.
    auto model = modelWithSlots ({ { "gainIr", IRSettings::blend, { { deltaResponseFile (70, 48000.0, 128), unityImpulseGain } } } });
    std::atomic<float> knob { 0.75f };
    DryWetIRSettingProcesssor node (model, "gainIr", queue);
    node.blendParameter = &knob;
    node.setSoundSettings (model);
    node.prepareToPlay (48000.0, 32);
    settle (node, 48000.0, 32);
    expectPaths (runNode (node, impulse (300), 300), 0.5f, 70, 0.5f);
}

TEST_F (IRNodeTest, TheSelectorSwitchesAmongResolvedResponsesWithoutAllocating)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // Three entries: delay 4 (size 32), delay 11 (size 48, gain 3), and an empty name.
    auto model = modelWithSlots ({ { "ampIr", IRSettings::always,
                                     { { deltaResponseFile (4, 48000.0, 32), unityImpulseGain },
                                       { deltaResponseFile (11, 48000.0, 48), 3.0f },
                                       { "", 0.0f } } } });
    std::atomic<float> selector { 0.0f };
    IRSettingProcessor node (model, "ampIr", queue);
    node.irSelectorParameter = &selector;
    node.setSoundSettings (model);
    node.prepareToPlay (48000.0, 256);
    expectPaths (impulseResponseOf (node, 48000.0, 256), 0.0f, 4, 1.0f);

    logger().clear();
    selector = 1.7f; // truncated to 1
    juce::AudioBuffer<float> buffer (1, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    {
        // Only this one block is counted; it is where the new selector value is first seen.
        ScopedAllocationCount counting;
        node.processBlock (buffer, midi);
    }
    EXPECT_EQ (AllocationCounter::allocations(), 0);
    EXPECT_EQ (AllocationCounter::frees(), 0);
    EXPECT_EQ (node.selectedIndex.load(), 1);
    // The index and gain change within that single block, even though the response itself loads
    // later.
    EXPECT_EQ (node.loadedIndex, 1);
    EXPECT_FLOAT_EQ (node.gain.load(), 3.0f);
    ASSERT_TRUE (waitForResponseSize (node, 48, 256));
    // Gain 3 gives 0.125 * 4 = 0.5 at delay 11.
    expectPaths (impulseResponseOf (node, 48000.0, 256), 0.0f, 11, 0.5f);

    // An index without a usable entry passes the signal, silently.
    selector = 2.0f;
    const auto input = noise (1000);
    EXPECT_TRUE (bitIdentical (runNode (node, input, 256), input));
    // Past the three entries, so no entry exists; as with the empty name, the signal passes and
    // nothing is logged.
    selector = 9.0f;
    EXPECT_TRUE (bitIdentical (runNode (node, input, 256), input));
    EXPECT_EQ (logger().lines().size(), 0);
}

TEST_F (IRNodeTest, ModelChangesAndPendingLoadsAllocateNothingOnTheAudioThread)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    auto a = modelWithSlots ({ { "masterIr", IRSettings::blend, { { deltaResponseFile (5), unityImpulseGain } } } });
    auto b = modelWithSlots ({ { "masterIr", IRSettings::blend, { { "memory:MastBloomO", 4.8f } } } });
    auto none = modelWithSlots ({});
    std::atomic<float> knob { 0.9f };
    DryWetIRSettingProcesssor node (a, "masterIr", queue);
    node.blendParameter = &knob;
    node.setSoundSettings (a);
    node.prepareToPlay (48000.0, 480);

    const std::shared_ptr<SoundSettings> models[] = { a, b, none };
    // 30 rounds of 5 blocks of 480 samples; only processBlock calls are counted, not the changes
    // made between rounds.
    const auto [allocations, frees] = countAudioThreadAllocations (node, 30, 5, 480, [&] (int round) {
        node.setSoundSettings (models[round % 3]);
        // Every fourth round also resets, mixing resets in with the pending model loads.
        if (round % 4 == 0)
            node.reset();
        // Steps the knob from 0.0 to 1.0 in tenths, crossing the half point where the wet path
        // starts.
        knob = (float) (round % 11) / 10.0f;
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

//==============================================================================
// The built-in slots: each response at its file gain sits near unity in the middle of the band, and a
// blending slot's half-way knob gives exactly the average of its dry and wet responses.
namespace
{
double levelDbAt (const std::vector<float>& h, double hz)
{
    // The frequency is normalised to the 48 kHz test rate, e.g. 1000 Hz becomes 1000 / 48000 ≈
    // 0.0208.
    return toDb (magnitudeAt (std::vector<double> (h.begin(), h.end()), hz / 48000.0));
}
} // namespace

TEST_F (IRNodeTest, TheBuiltInSlotsPlayAtUnityNearOneKilohertz)
{
    const auto models = readBuiltInAmpModels();
    // Four built-in models with eleven slots between them, as checked after the loop.
    ASSERT_EQ (models.size(), 4u);

    int slotsMeasured = 0;
    for (const auto& model : models)
        for (const auto& slot : model->internalAmpSettings.irSettings)
        {
            SCOPED_TRACE ((model->name + " " + slot->name).toStdString());
            constexpr int length = 16384;
            // 1.0 is fully wet, 0.75 an even mix, and 0.5 dry only.
            std::atomic<float> full { 1.0f }, half { 0.75f }, centre { 0.5f };

            std::vector<float> wet;
            if (slot->type == IRSettings::blend)
            {
                auto node = makeNode<DryWetIRSettingProcesssor> (model, slot->name);
                node->blendParameter = &full;
                wet = impulseResponseOf (*node, 48000.0, 512, length);

                node->blendParameter = &half;
                const auto mixed = impulseResponseOf (*node, 48000.0, 512, length);
                for (size_t i = 0; i < mixed.size(); ++i)
                    ASSERT_NEAR (mixed[i], 0.5f * wet[i] + (i == 0 ? 0.5f : 0.0f), 1.0e-5f) << i;

                node->blendParameter = &centre;
                const auto dry = impulseResponseOf (*node, 48000.0, 512, length);
                // At half the knob the node must not touch the impulse at all.
                EXPECT_TRUE (bitIdentical (dry, impulse (length)));
            }
            else
            {
                auto node = makeNode (model, slot->name);
                wet = impulseResponseOf (*node, 48000.0, 512, length);
            }

            EXPECT_NEAR (levelDbAt (wet, 1000.0), 0.0, 1.5);
            double mid = 0.0;
            // Eleven points from 500 to 1500 Hz in 100 Hz steps, averaged in dB; the steps are
            // whole numbers, so the loop ends exactly at 1500.
            for (double hz = 500.0; hz <= 1500.0; hz += 100.0)
                mid += levelDbAt (wet, hz) / 11.0;
            EXPECT_NEAR (mid, 0.0, 1.5);
            ++slotsMeasured;
        }
    EXPECT_EQ (slotsMeasured, 11);
    EXPECT_EQ (logger().lines().size(), 0) << logger().lines().joinIntoString ("\n");
}
