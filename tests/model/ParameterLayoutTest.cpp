/*
 * Checks the parameter list that hosts see, against the expectedLayout table: the count, order,
 * identifiers, names, default values and kind of each parameter, and the group it sits in.
 * ProcessorFixture supplies `processor`, and every test reads it without changing the layout.
 * groupOf finds the group of a parameter, which the first test compares with the table's group
 * column. The other tests check the top level of the tree, how float values snap to steps of 0.01,
 * and the list of identifiers that can be mapped to MIDI, which keeps the table's order.
 */
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

namespace
{
// One row for each parameter, in host order. isBool decides whether an AudioParameterBool or an
// AudioParameterFloat is expected, and mappable decides whether the id must appear in
// mappableParameterIds.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // An empty string means the parameter is a direct child of the tree's root, and groupOf must
    // then return nullptr for it.
    const char* group; // "" for top level
    bool isBool;
    // Compared with getDefaultValue, which is normalised; with the 0..1 float range checked below,
    // the normalised and real values are the same.
    float defaultValue;
    bool mappable;
};

// The layout hosts see: order, identifiers, names, kinds, defaults, groups.
const ExpectedParameter expectedLayout[] = {
    { "input", "Input", "", false, 0.5f, true },
    { "drive", "Drive", "CH", false, 0.5f, true },
    { "master", "Master", "CH", false, 0.5f, true },
    { "trebble", "Treble", "CH", false, 0.5f, true },
    { "middle", "Middle", "CH", false, 0.5f, true },
    { "bass", "Bass", "CH", false, 0.5f, true },
    { "presence", "Presence", "CH", false, 0.5f, true },
    { "fx", "FX", "", true, 1.0f, false },
    { "output", "Output", "", false, 0.5f, true },
    { "leftRightInputSwitch", "Input L/R", "", true, 0.0f, false },
    { "effects_od_drive", "OD Drive", "Overdrive", false, 0.5f, true },
    { "effects_od_tone", "OD Tone", "Overdrive", false, 0.5f, true },
    { "effects_od_level", "OD Level", "Overdrive", false, 0.5f, true },
    { "effects_od_on", "OD on", "Overdrive", true, 0.0f, true },
    { "effects_ng_on", "NG on", "Noise Gate", true, 0.0f, true },
    { "effects_ng_threshold", "NG Threshold", "Noise Gate", false, 0.5f, true },
    { "effects_dly_on", "Delay On", "Delay", true, 0.0f, true },
    { "effects_dly_time", "Delay Time", "Delay", false, 0.5f, true },
    { "effects_dly_fb", "Delay Feedback", "Delay", false, 0.5f, true },
    { "effects_dly_mix", "Delay Mix", "Delay", false, 0.5f, true },
    { "effects_reverb_on", "Reverb On", "Reverb", true, 0.0f, true },
    { "effects_reverb_time", "Reverb Time", "Reverb", false, 0.5f, true },
    { "effects_reverb_tone", "Reverb Tone", "Reverb", false, 0.5f, true },
    { "effects_reverb_mix", "Reverb Mix", "Reverb", false, 0.5f, true },
    { "effects_compressor_on", "Compressor On", "Compressor", true, 0.0f, true },
    { "effects_compressor_compression", "Compression", "Compressor", false, 0.5f, true },
    { "effects_chorus_on", "Chorus On", "Chorus", true, 0.0f, true },
    { "effects_chorus_mix", "Chorus Mix", "Chorus", false, 0.5f, true },
    { "effects_chorus_depth", "Chorus Depth", "Chorus", false, 0.5f, true },
    { "effects_chorus_rate", "Chorus Rate", "Chorus", false, 0.5f, true },
    { "cab_mic_1_angle", "Cab Sim Mic 1 Angle", "Cab Sim", false, 0.5f, true },
    { "cab_mic_1_position", "Cab Sim Mic 1 Position", "Cab Sim", false, 0.5f, true },
    { "cab_mic_1_distance", "Cab Sim Mic 1 Distance", "Cab Sim", false, 0.5f, true },
    { "cab_mic_2_angle", "Cab Sim Mic 2 Angle", "Cab Sim", false, 0.5f, true },
    { "cab_mic_2_position", "Cab Sim Mic 2 Position", "Cab Sim", false, 0.5f, true },
    { "cab_mic_2_distance", "Cab Sim Mic 2 Distance", "Cab Sim", false, 0.5f, true },
    { "cab_mics_crossfader", "Cab Sim Mic Crossfader", "Cab Sim", false, 0.5f, true },
    { "cab_on", "Cab Sim On", "Cab Sim", true, 1.0f, true },
};

using ParameterLayoutTest = zarvo::test::ProcessorFixture;

// Searches only the root's direct children. Each group there is searched with all of its subgroups
// (getParameters (true)), so a parameter inside a nested subgroup reports the top-level group that
// holds it. A parameter that is itself a direct child of the root, or not in the tree, gives
// nullptr.
const juce::AudioProcessorParameterGroup* groupOf (const juce::AudioProcessorParameterGroup& root,
                                                   const juce::AudioProcessorParameter* parameter)
{
    // Nodes of the root are either groups or parameters; parameter nodes have no group and are
    // skipped.
    for (auto* node : root)
        if (auto* group = node->getGroup())
            for (auto* p : group->getParameters (true))
                if (p == parameter)
                    return group;
    return nullptr;
}
} // namespace

TEST_F (ParameterLayoutTest, ThirtyEightParametersInLayoutOrder)
{
    const auto& parameters = processor->getParameters();
    // The loop below indexes both parameters and expectedLayout up to 37, so it must not start
    // unless there are exactly 38 parameters; the table also has 38 rows.
    ASSERT_EQ (parameters.size(), 38);

    for (int i = 0; i < 38; ++i)
    {
        const auto& expected = expectedLayout[i];
        SCOPED_TRACE (expected.id);
        // Every parameter must carry an identifier. ASSERT_NE ends this test before withId is
        // dereferenced when it is null.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (expected.id));
        // A length limit of 100 means names are compared whole rather than cut to the host's
        // width.
        EXPECT_EQ (withId->getName (100), juce::String (expected.name));
        EXPECT_EQ (withId->getLabel(), juce::String());
        EXPECT_FLOAT_EQ (withId->getDefaultValue(), expected.defaultValue);
        // The current value is not checked here: the constructor ends by applying the first model's preset.

        if (expected.isBool)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
        }
        else
        {
            // For a parameter that is not a bool, the float class is required before its range can
            // be read.
            auto* f = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (f, nullptr);
            // Every float parameter has the range 0..1 in steps of 0.01 with a linear skew of 1,
            // so normalised and real values coincide.
            EXPECT_FLOAT_EQ (f->range.start, 0.0f);
            EXPECT_FLOAT_EQ (f->range.end, 1.0f);
            EXPECT_FLOAT_EQ (f->range.interval, 0.01f);
            EXPECT_FLOAT_EQ (f->range.skew, 1.0f);
            EXPECT_FALSE (f->range.symmetricSkew);
        }

        const auto* group = groupOf (processor->getParameterTree(), withId);
        // A table row with an empty group means the parameter must lie outside every group.
        if (juce::String (expected.group).isEmpty())
        {
            EXPECT_EQ (group, nullptr);
        }
        else
        {
            ASSERT_NE (group, nullptr);
            // The group's ID and its display name are both the table's group string, for example
            // "Cab Sim".
            EXPECT_EQ (group->getID(), juce::String (expected.group));
            EXPECT_EQ (group->getName(), juce::String (expected.group));
            EXPECT_EQ (group->getSeparator(), juce::String ("|"));
        }
    }
}

// The root holds 12 nodes: 4 loose parameters (input, fx, output, leftRightInputSwitch) and 8
// groups. A group node contributes its ID and a parameter node its paramID, so the joined string
// shows the order of both kinds.
TEST_F (ParameterLayoutTest, TopLevelHasTwelveItemsInOrder)
{
    const auto& root = processor->getParameterTree();
    juce::StringArray items;
    for (auto* node : root)
        items.add (node->getGroup() != nullptr ? node->getGroup()->getID()
                                                : dynamic_cast<juce::AudioProcessorParameterWithID*> (node->getParameter())->paramID);
    EXPECT_EQ (items.joinIntoString (","),
               "input,CH,fx,output,leftRightInputSwitch,Overdrive,Noise Gate,Delay,Reverb,Compressor,Chorus,Cab Sim");
}

TEST_F (ParameterLayoutTest, FloatValuesSnapToTheHundredthGrid)
{
    auto* drive = dynamic_cast<juce::AudioParameterFloat*> (processor->parameterTree.getParameter (ZarvoIds::drive));
    ASSERT_NE (drive, nullptr);

    // Each value snaps to the nearest multiple of 0.01. 0.504 gives 0.50, 0.506 gives 0.51 and
    // 0.333 gives 0.33, while the ends 0 and 1 stay unchanged.
    const struct { float set, expected; } cases[] = { { 0.504f, 0.50f }, { 0.506f, 0.51f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.333f, 0.33f } };
    for (const auto& c : cases)
    {
        // setValueNotifyingHost takes a normalised value, which here equals the real value because
        // the range is 0..1.
        drive->setValueNotifyingHost (c.set);
        EXPECT_NEAR (drive->get(), c.expected, 1.0e-6f) << c.set;
        // The raw value that the tree keeps for the drive id must hold the snapped value as well,
        // not the value that was set.
        EXPECT_NEAR (processor->parameterTree.getRawParameterValue (ZarvoIds::drive)->load(), c.expected, 1.0e-6f);
    }
    drive->setValueNotifyingHost (0.5f);
    // The text a host shows for the value uses two decimals.
    EXPECT_EQ (drive->getCurrentValueAsText(), "0.50");

    std::set<float> distinct;
    // The 1001 inputs 0.000, 0.001, …, 1.000 fall onto the 101 legal values 0.00 to 1.00.
    for (int i = 0; i <= 1000; ++i)
        distinct.insert (drive->range.snapToLegalValue ((float) i / 1000.0f));
    EXPECT_EQ (distinct.size(), 101u);
}

TEST_F (ParameterLayoutTest, MappableIdentifiersAreAllButFxAndInputSwitch)
{
    const auto& ids = processor->mappableParameterIds;
    // 38 parameters minus the two marked not mappable (fx and leftRightInputSwitch) leaves 36.
    ASSERT_EQ (ids.size(), 36);
    EXPECT_EQ (ids[0], "input");
    EXPECT_EQ (ids[35], "cab_on");
    EXPECT_FALSE (ids.contains ("fx"));
    EXPECT_FALSE (ids.contains ("leftRightInputSwitch"));

    // Walking the table in order and advancing next only on mappable rows checks that the mappable
    // list keeps layout order, with no gaps and nothing extra.
    int next = 0;
    for (const auto& expected : expectedLayout)
        if (expected.mappable)
            EXPECT_EQ (ids[next++], juce::String (expected.id));
    EXPECT_EQ (next, 36);
}
