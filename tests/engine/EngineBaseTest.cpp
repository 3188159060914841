/*
 * Checks the base pieces the engine is built from, against the processor the fixture creates. A
 * block base keeps a pointer to a parameter tree and a growable scratch buffer of doubles. An
 * effects engine reads the fx switch through the value the processor keeps for its audio side, so
 * the switch can be moved either by storing into that atomic or by setting the parameter. The
 * engine chain exposes a table of amp impulse-response slots, and it holds pointers to the
 * processor's meter, cabinet model, model list and tree even before it has built any graph.
 */
#include "engine/DspBase.h"
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

using EngineBaseTest = zarvo::test::ProcessorFixture;

namespace
{
// An empty subclass, so the wrapper base can be built on its own; it starts with no tree attached.
struct ProbeBlock : DspAMPWrapperBase<float>
{
};

// Takes the base's constructors, so the test can build the engine straight from the processor's
// parameter tree.
struct ProbeEngine : EffectsEngineBase
{
    using EffectsEngineBase::EffectsEngineBase;
};
} // namespace

TEST_F (EngineBaseTest, BlockBaseRemembersTheTree)
{
    ProbeBlock block;
    EXPECT_EQ (block.parameters, nullptr);
    block.attachParameters (&processor->parameterTree);
    EXPECT_EQ (block.parameters, &processor->parameterTree);
}

// Growing to the current size or a smaller one keeps both the pointer and the size. A larger
// request, such as 35667, sets the size to exactly that number, and index 35666 then reads 0.
TEST_F (EngineBaseTest, ScratchStartsAt16384ZerosAndOnlyGrows)
{
    ProbeBlock block;
    ASSERT_EQ (block.scratchSize, 16384);
    EXPECT_EQ (block.scratch[0], 0.0);
    EXPECT_EQ (block.scratch[16383], 0.0);

    // Kept so the test can show that a request equal to the current size does not reallocate.
    const double* before = block.scratch.get();
    block.growScratch (16384);
    EXPECT_EQ (block.scratch.get(), before);
    block.growScratch (100);
    EXPECT_EQ (block.scratchSize, 16384);

    block.growScratch (35667);
    EXPECT_EQ (block.scratchSize, 35667);
    EXPECT_EQ (block.scratch[35666], 0.0);
}

TEST_F (EngineBaseTest, EffectsEngineFollowsTheFxSwitch)
{
    ProbeEngine engine (&processor->parameterTree);
    EXPECT_EQ (engine.parameters, &processor->parameterTree);
    // The engine reads the value the processor keeps for its audio side, which follows the parameter.
    ASSERT_EQ (engine.fxValue, processor->audioParameterValues.get (ZarvoIds::fx));
    ASSERT_NE (engine.fxValue, nullptr);

    // The engine's switch turns on strictly above one half: 0.5 reads off and 0.51 reads on,
    // unlike pedalSwitchOn below.
    const struct { float fx; bool on; } cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.51f, true }, { 1.0f, true } };
    for (const auto& c : cases)
    {
        engine.fxValue->store (c.fx);
        EXPECT_EQ (engine.effectsOn(), c.on) << c.fx;
    }
    // Only the two ends go through setParameter; they must reach the same atomic the engine reads.
    for (const auto& c : { cases[0], cases[3] })
    {
        setParameter (ZarvoIds::fx, c.fx);
        EXPECT_EQ (engine.effectsOn(), c.on) << c.fx;
    }
}

// On at exactly 0.5 and above; a null pointer reads as off.
TEST (PedalSwitch, OnFromHalfUp)
{
    std::atomic<float> value { 0.49f };
    EXPECT_FALSE (pedalSwitchOn (&value));
    value = 0.5f;
    EXPECT_TRUE (pedalSwitchOn (&value));
    EXPECT_FALSE (pedalSwitchOn (nullptr));
}

// The expected rows are listed in slot order. No slot has a selector or bypass parameter, the
// first has an empty blend id, and the others blend with drive and master.
TEST_F (EngineBaseTest, AmpImpulseResponseSlotTable)
{
    const auto& slots = processor->engineChain.irSlots;
    const struct { const char* name; int index; const char* blend; } expected[] = {
        { "ampIr", 0, "" }, { "gainIr", 1, "drive" }, { "masterIr", 2, "master" },
    };
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ (slots[i].slotName, expected[i].name);
        EXPECT_EQ (slots[i].slotIndex, expected[i].index);
        EXPECT_TRUE (slots[i].selectorParameterId.isEmpty());
        EXPECT_TRUE (slots[i].bypassParameterId.isEmpty());
        EXPECT_EQ (slots[i].blendParameterId, expected[i].blend);
    }
}

// As the fixture leaves it, the chain has no graph, no rate converters, a ratio of 1 and an
// internal block size of 0, yet it already points at the processor's parts.
TEST_F (EngineBaseTest, ChainStartsWithoutGraphNodesOrConverters)
{
    const auto& chain = processor->engineChain;
    EXPECT_TRUE (chain.nodes.isEmpty());
    EXPECT_EQ (chain.inputNode, nullptr);
    EXPECT_EQ (chain.outputNode, nullptr);
    EXPECT_EQ (chain.upConverter, nullptr);
    EXPECT_EQ (chain.downConverter, nullptr);
    EXPECT_EQ (chain.rateRatio, 1.0);
    EXPECT_EQ (chain.internalBlockSize, 0);
    EXPECT_EQ (chain.levelMeter, &processor->levelMeterSource);
    EXPECT_EQ (chain.cabModel, &processor->cabMicSettingsModel);
    EXPECT_EQ (chain.ampModelList, &processor->ampModelList);
    EXPECT_EQ (chain.parameters, &processor->parameterTree);
}
