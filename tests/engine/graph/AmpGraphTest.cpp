/*
 * Checks that preparation builds the amp chain as one straight line of eleven graph nodes (input,
 * nine mono stages, output), whether it is prepared twice or on another thread. The shared check
 * expectChain walks the stages in order and verifies each one's class, channel counts, rate, block
 * size and the parameter pointers the chain handed it. The other tests build custom models to see
 * which response slots become blend processors, read the reported oversampler latency, and follow
 * an amp model change into the amplifier node's mute and fade.
 */
#include "support/ProcessorFixture.h"

#include "engine/amp/AmpProcessor.h"
#include "engine/graph/EQWithIR.h"
#include "engine/graph/GainProcessor.h"
#include "engine/graph/IRSettingProcessor.h"
#include "engine/graph/ZarvoMonoAudioGraph.h"

#include <thread>

using AmpGraphTest = zarvo::test::ProcessorFixture;

namespace
{
// Builds a slot description with only its name and type set, so a test model carries just the
// slots it needs.
std::shared_ptr<IRSettings> irSetting (const juce::String& name, int type)
{
    auto s = std::make_shared<IRSettings>();
    s->name = name;
    s->type = type;
    return s;
}

void expectChain (EngineChain& chain)
{
    auto& graph = *chain.graph;
    // Eleven nodes and ten connections allow only a single line; an extra branch or a missing link
    // changes a count.
    ASSERT_EQ (graph.getNumNodes(), 11);
    ASSERT_EQ (chain.nodes.size(), 9);

    const auto connections = graph.getConnections();
    ASSERT_EQ (connections.size(), 10u);

    std::vector<juce::AudioProcessorGraph::NodeID> order { chain.inputNode->nodeID };
    for (auto* node : chain.nodes)
        order.push_back (node->nodeID);
    order.push_back (chain.outputNode->nodeID);

    for (size_t i = 0; i + 1 < order.size(); ++i)
    {
        // Only channel 0 is linked at each step, as every stage is mono.
        const juce::AudioProcessorGraph::Connection c { { order[i], 0 }, { order[i + 1], 0 } };
        EXPECT_TRUE (graph.isConnected (c)) << "link " << i;
    }

    // Only the first two stages carry a name; the band and response stages are expected to report
    // an empty one.
    const char* names[] = { "Input Gain", "Amp", "", "", "", "", "", "", "" };
    for (int i = 0; i < 9; ++i)
    {
        auto* processor = chain.nodes[i]->getProcessor();
        EXPECT_EQ (processor->getName(), juce::String (names[i])) << i;
        EXPECT_NE (dynamic_cast<ZarvoAudioProcessorBase*> (processor), nullptr) << i;
        EXPECT_EQ (processor->getTotalNumInputChannels(), 1) << i;
        EXPECT_EQ (processor->getTotalNumOutputChannels(), 1) << i;
        // Expected even after the 44.1 kHz preparation below, so the stages always run at 48 kHz.
        EXPECT_EQ (processor->getSampleRate(), 48000.0) << i;
        EXPECT_EQ (processor->getBlockSize(), chain.stageBlockSize) << i;
    }

    auto* gain = dynamic_cast<GainProcessor*> (chain.nodes[0]->getProcessor());
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->driveParameter, chain.driveValue);

    auto* amp = dynamic_cast<AmpProcessor*> (chain.nodes[1]->getProcessor());
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (amp->masterParameter, chain.masterValue);
    EXPECT_EQ (amp->driveParameter, chain.driveValue);
    EXPECT_EQ (amp->sampleRate, 48000.0);
    EXPECT_EQ (amp->blockSize, chain.stageBlockSize);

    std::atomic<float>* bands[] = { chain.bassValue, chain.middleValue, chain.trebbleValue, chain.presenceValue };
    for (int band = 0; band < 4; ++band)
    {
        auto* eq = dynamic_cast<EQWithIR*> (chain.nodes[2 + band]->getProcessor());
        ASSERT_NE (eq, nullptr) << band;
        EXPECT_EQ (eq->bandIndex, band);
        EXPECT_EQ (eq->bandParameter, bands[band]);
    }

    const char* slots[] = { "ampIr", "gainIr", "masterIr" };
    for (int s = 0; s < 3; ++s)
    {
        auto* ir = dynamic_cast<IRSettingProcessor*> (chain.nodes[6 + s]->getProcessor());
        ASSERT_NE (ir, nullptr) << s;
        EXPECT_EQ (ir->slotName, juce::String (slots[s]));
        EXPECT_EQ (ir->irSelectorParameter, nullptr);
        // Slots get no selector knob, and their bypass points at their own bypassOff member.
        EXPECT_EQ (ir->bypassParameter, &ir->bypassOff);
    }
}
} // namespace

TEST_F (AmpGraphTest, NineNodesInOrderAfterTwoPreparations)
{
    prepare (48000.0, 512);
    expectChain (processor->engineChain);
    // The stage block size is the host block at 48 kHz plus one: 512 gives 513, and 256 at 44.1
    // kHz gives ceil(278.6) + 1 = 280.
    EXPECT_EQ (processor->engineChain.internalBlockSize, 513);

    prepare (44100.0, 256);
    expectChain (processor->engineChain);
    EXPECT_EQ (processor->engineChain.internalBlockSize, (int) std::ceil (256 * 48000.0 / 44100.0) + 1);
}

TEST_F (AmpGraphTest, CrossThreadPreparedOnAnotherThreadTheGraphPlaysAtOnce)
{
    // Hosts may prepare on their own thread: the chain must be complete when preparation returns.
    std::thread host ([this] { prepare (48000.0, 512); });
    // Joined before inspecting, so the chain must already be complete when prepare returns on the
    // other thread.
    host.join();
    expectChain (processor->engineChain);

    setParameter ("drive", 0.8f);
    std::vector<float> input (48000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * (float) std::sin (2 * 3.14159265358979323846 * 330.0 * (double) i / 48000.0);

    std::vector<float> out;
    std::thread audio ([&] { out = run (input, 512); });
    audio.join();

    float late = 0.0f;
    // Only the second half second is measured, so a quiet start while the chain settles does not
    // decide the result.
    for (size_t i = 24000; i < out.size(); ++i)
        late = std::max (late, std::abs (out[i]));
    EXPECT_GT (late, 1e-3f);
}

TEST_F (AmpGraphTest, BlendSlotsFollowTheModelOfTheBuild)
{
    auto& amps = processor->ampModelList.amps;
    auto model = std::make_shared<SoundSettings>();
    // Two blend slots and one three-way slot: only the blend types are expected to become dry/wet
    // processors.
    model->internalAmpSettings.irSettings = { irSetting ("ampIr", IRSettings::blend), irSetting ("gainIr", IRSettings::blend),
                                              irSetting ("masterIr", IRSettings::threeWay) };
    auto other = std::make_shared<SoundSettings>();
    other->internalAmpSettings.irSettings = { irSetting ("ampIr", IRSettings::always), irSetting ("gainIr", IRSettings::twoWay) };
    amps = { model, other };
    processor->ampModelList.currentAmpIndex = 0;

    zarvo::test::logger().clear();
    prepare (48000.0, 512);
    auto& chain = processor->engineChain;
    expectChain (chain);

    auto* ampIr = dynamic_cast<DryWetIRSettingProcesssor*> (chain.nodes[6]->getProcessor());
    auto* gainIr = dynamic_cast<DryWetIRSettingProcesssor*> (chain.nodes[7]->getProcessor());
    ASSERT_NE (ampIr, nullptr);
    ASSERT_NE (gainIr, nullptr);
    EXPECT_EQ (ampIr->blendParameter, nullptr);
    // The amp slot gets no blend knob and logs the single warning checked below; the gain slot's
    // blend follows the drive value.
    EXPECT_EQ (gainIr->blendParameter, chain.driveValue);
    EXPECT_EQ (dynamic_cast<DryWetIRSettingProcesssor*> (chain.nodes[8]->getProcessor()), nullptr);
    EXPECT_EQ (zarvo::test::logger().countStartingWith ("WARNING: Blend Param null"), 1);

    // A model change hands the new model to every node and keeps the node classes.
    processor->ampModelList.currentAmpIndex = 1;
    // Called directly, so the node classes stay as built: node 7 remains a blend processor though
    // the new model marks gainIr two-way.
    chain.setAmpGraphSoundSettings (other);
    for (auto* node : chain.nodes)
        EXPECT_EQ (dynamic_cast<ZarvoAudioProcessorBase*> (node->getProcessor())->getSoundSettings(), other);
    EXPECT_NE (dynamic_cast<DryWetIRSettingProcesssor*> (chain.nodes[7]->getProcessor()), nullptr);
}

TEST_F (AmpGraphTest, TheOversamplersDelayIsReported)
{
    prepare (48000.0, 512);
    const double amp = processor->engineChain.getAmpGraphLatency();
    EXPECT_GT (amp, 0.0);
    EXPECT_EQ (processor->engineChain.getStageLatency(), amp);
    // At least the rounded amp latency, as the processor may add delay of its own.
    EXPECT_GE (processor->getLatencySamples(), juce::roundToInt (amp));
}

TEST_F (AmpGraphTest, AModelChangeReachesTheAmplifierNodeWhichMutesAndFadesIn)
{
    ASSERT_GE (processor->ampModelList.amps.size(), 2u);
    prepare (48000.0, 512);
    setParameter ("drive", 0.7f);
    std::vector<float> input (48000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * (float) std::sin (2 * 3.14159265358979323846 * 220.0 * (double) i / 48000.0);
    run (input, 512);

    auto* amp = dynamic_cast<AmpProcessor*> (processor->engineChain.nodes[1]->getProcessor());
    ASSERT_NE (amp, nullptr);
    ASSERT_EQ (amp->muteState.load(), 0);

    processor->ampModelList.currentAmpIndex = 1;
    processor->settingChanged();
    EXPECT_EQ (amp->getSoundSettings(), processor->ampModelList.amps[1]);
    // The mute starts as soon as the model changes, before any block runs.
    EXPECT_EQ (amp->muteState.load(), 1);

    // From the next block the node's own output fades out over 240 samples (5 ms), then stays silent for
    // 9600 samples; the processor's output follows it through the rest of the chain.
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 18; ++block)
    {
        buffer.copyFrom (0, 0, input.data() + block * 512, 512);
        amp->processBlock (buffer, midi);
        if (block == 0)
        {
            EXPECT_GT (buffer.getMagnitude (0, 0, 120), 1.0e-3f);
            EXPECT_GT (buffer.getMagnitude (0, 0, 120), buffer.getMagnitude (0, 120, 120));
        }
        // In block 0 the 240-sample fade ends at index 239; every later block must be silent
        // throughout.
        ASSERT_EQ (buffer.getMagnitude (0, block == 0 ? 239 : 0, block == 0 ? 512 - 239 : 512), 0.0f) << block;
    }
    // Worked: 18 blocks of 512 are 9216 samples; the first 240 fade, so 8976 of the 9600 silent
    // samples are spent, leaving 624.
    EXPECT_EQ (amp->muteSamplesLeft.load(), 9600 - (18 * 512 - 240));
}
