// The harness itself: the built bundle, loaded through the framework's VST3 hosting, is the processor the
// other tests know, with its names, buses, latency, sound and state intact on the way through the wrapper.

#include "support/HostedPlugin.h"
#include "support/ProcessorFixture.h"
#include "support/StateDocumentCases.h"

#include "ReferenceGuitar.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

namespace
{
using zarvo::test::HostedPlugin;
using zarvo::test::Signals;

struct HostSettings
{
    double rate;
    int block;
};

void PrintTo (const HostSettings& s, std::ostream* os) { *os << s.rate << " Hz, " << s.block << " samples"; }

std::string settingsName (const ::testing::TestParamInfo<HostSettings>& info)
{
    return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block);
}

class Vst3HostingTest : public zarvo::test::ProcessorFixture, public ::testing::WithParamInterface<HostSettings>
{
};
} // namespace

TEST (Vst3HostingBasicsTest, LoadsTheBuiltBundleWithItsNamesBusesAndBypass)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.error;

    const auto description = host.plugin().getPluginDescription();
    EXPECT_EQ (description.name, "Zarvo - Tarnu");
    EXPECT_EQ (description.manufacturerName, "Quillon Labs");
    EXPECT_EQ (description.version, "2.0.0");
    EXPECT_TRUE (host.plugin().acceptsMidi());
    EXPECT_FALSE (host.plugin().producesMidi());
    EXPECT_TRUE (host.plugin().hasEditor());

    // A plug-in starts with a stereo input and a stereo output.
    EXPECT_EQ (host.plugin().getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (host.plugin().getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    // The wrapper's bypass parameter is what a host's bypass switch drives.
    ASSERT_NE (host.plugin().getBypassParameter(), nullptr);
    EXPECT_EQ (host.plugin().getBypassParameter()->getValue(), 0.0f);
}

// The host learns the processor's own latency, which changes with the rate.
TEST_P (Vst3HostingTest, ReportsTheProcessorsLatency)
{
    const auto settings = GetParam();
    HostedPlugin host (settings.rate, settings.block);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    prepare (settings.rate, settings.block);

    EXPECT_EQ (host.reportedLatency(), processor->getLatencySamples());
    EXPECT_EQ (host.plugin().getLatencySamples(), processor->getLatencySamples());
    EXPECT_GT (host.reportedLatency(), 0);
}

// Through the wrapper the bundle plays what the processor itself plays, sample for sample (within the
// rounding of the convolutions, whose background loads end at moments that differ from run to run).
TEST_P (Vst3HostingTest, PlaysWhatTheProcessorPlays)
{
    const auto settings = GetParam();
    HostedPlugin host (settings.rate, settings.block);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    prepare (settings.rate, settings.block);

    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, settings.rate);
    guitar.resize ((size_t) settings.rate); // one second
    // The right input carries something else; only the left one is played.
    const Signals inputs { guitar, std::vector<float> (guitar.rbegin(), guitar.rend()) };

    zarvo::test::settle (host.plugin(), settings.block);
    zarvo::test::settle (*processor, settings.block);
    const auto hosted = zarvo::test::playThrough (host.plugin(), inputs, settings.block);
    const auto direct = zarvo::test::playThrough (*processor, inputs, settings.block);

    ASSERT_EQ (hosted.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_LT (zarvo::test::largestDifference (hosted[ch], direct[ch]), 1.0e-5f) << "channel " << ch;
        EXPECT_GT (zarvo::test::peakOf (hosted[ch]), 0.05f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, Vst3HostingTest,
                          ::testing::Values (HostSettings { 44100.0, 256 }, HostSettings { 48000.0, 512 }), settingsName);

// A state saved by one instance and restored into another comes back byte for byte, through the
// wrapper's own wrapping.
TEST (Vst3HostingBasicsTest, RestoresASavedStateByteForByte)
{
    HostedPlugin first;
    ASSERT_TRUE (first.isLoaded()) << first.error;
    auto document = first.pluginDocument();
    ASSERT_NE (document, nullptr);
    document->setAttribute ("AmpNr", 2);
    zarvo::test::setParameterValue (*document, ZarvoIds::drive, 0.8f);
    zarvo::test::setParameterValue (*document, ZarvoIds::chorusOn, 1.0f);
    first.setPluginDocument (*document);
    const auto saved = first.getState();

    HostedPlugin second;
    ASSERT_TRUE (second.isLoaded()) << second.error;
    second.setState (saved);
    const auto restored = second.getState();

    EXPECT_EQ (restored, saved);
    const auto restoredDocument = second.pluginDocument();
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_EQ (restoredDocument->getIntAttribute ("AmpNr"), 2);
    EXPECT_FLOAT_EQ (zarvo::test::parameterValue (*restoredDocument, ZarvoIds::drive), 0.8f);
    EXPECT_FLOAT_EQ (zarvo::test::parameterValue (*restoredDocument, ZarvoIds::chorusOn), 1.0f);
}

// A host tells whether a project changed by comparing the plug-in's state with what it restored: a state it
// restores, into a new instance or into one that had another state, is saved again byte for byte, whether it
// holds an editor size or not and whatever preset number it names.
TEST (Vst3HostingBasicsTest, ARestoredStateIsSavedAgainByteForByte)
{
    HostedPlugin source;
    ASSERT_TRUE (source.isLoaded()) << source.error;
    // An instance that never opened its editor saves no editor size.
    const auto base = source.pluginDocument();
    ASSERT_NE (base, nullptr);
    ASSERT_EQ (base->getChildByName ("lastSize"), nullptr);
    const int defaultPreset = base->getIntAttribute ("presetNr");

    const zarvo::test::StateDocumentCase cases[] = {
        { "no lastSize", 0, defaultPreset, {} },
        { "a lastSize", 0, defaultPreset, { 1400, 788 } },
        { "a presetNr that is not the model's default", 0, defaultPreset + 2, {} },
        { "another model, a presetNr and a host's size", 1, 4, { 1500, 675 } },
    };

    HostedPlugin same;
    ASSERT_TRUE (same.isLoaded()) << same.error;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto document = zarvo::test::stateDocumentFor (*base, c);
        zarvo::test::setParameterValue (document, ZarvoIds::drive, 0.25f + 0.25f * (float) c.ampNr);
        const auto state = source.stateWithDocument (document);
        ASSERT_FALSE (state.isEmpty());

        HostedPlugin fresh;
        ASSERT_TRUE (fresh.isLoaded()) << fresh.error;
        fresh.setState (state);
        EXPECT_EQ (fresh.getState(), state) << "a new instance";

        // The same instance, after the state of the case before.
        same.setState (state);
        EXPECT_EQ (same.getState(), state) << "an instance that had another state";
        EXPECT_EQ (same.getState(), state) << "saved twice";
    }
}
