// The buses a host can choose: the VST3 build offers a stereo input only (a host that asks for a mono input
// and then passes two channels would otherwise get silence from the framework's wrapper); the standalone
// application and the processor on its own keep the mono input.

#include "support/HostedPlugin.h"
#include "support/ProcessorFixture.h"

#include "ReferenceGuitar.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

namespace
{
using zarvo::test::HostedPlugin;
using zarvo::test::Signals;

const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto disabled = juce::AudioChannelSet::disabled();

juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    return HostedPlugin::layout (in, out);
}

// A processor made the way the given wrapper makes it.
std::unique_ptr<ZarvoAudioProcessor> makeFor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<ZarvoAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool vst3, otherWrappers;
};
} // namespace

TEST (HostBusLayoutTest, OnlyTheVst3BuildDeclinesAMonoInput)
{
    const LayoutCase cases[] = {
        { stereo, stereo, true, true },    { mono, stereo, false, true },  { mono, mono, false, true },
        { stereo, mono, false, false },    { disabled, stereo, false, false }, { stereo, disabled, false, false },
    };

    auto vst3 = makeFor (juce::AudioProcessor::wrapperType_VST3);
    auto standalone = makeFor (juce::AudioProcessor::wrapperType_Standalone);
    auto unwrapped = makeFor (juce::AudioProcessor::wrapperType_Undefined);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " in, " + c.out.getDescription() + " out");
        EXPECT_EQ (vst3->checkBusesLayoutSupported (layout (c.in, c.out)), c.vst3);
        EXPECT_EQ (standalone->checkBusesLayoutSupported (layout (c.in, c.out)), c.otherWrappers);
        EXPECT_EQ (unwrapped->checkBusesLayoutSupported (layout (c.in, c.out)), c.otherWrappers);
    }
}

TEST (HostBusLayoutTest, TheBundleDeclinesAMonoInputThroughTheHost)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.error;

    EXPECT_TRUE (host.supportsLayout (stereo, stereo));
    EXPECT_FALSE (host.supportsLayout (mono, stereo));
    EXPECT_FALSE (host.supportsLayout (mono, mono));

    // A host that insists ends up with the stereo input.
    EXPECT_FALSE (host.setLayout (mono, stereo));
    EXPECT_EQ (host.plugin().getChannelLayoutOfBus (true, 0), stereo);
    EXPECT_EQ (host.plugin().getChannelLayoutOfBus (false, 0), stereo);
}

// A mono track fed to the stereo input (the guitar on the left, the right silent) plays what the mono
// input bus plays, at 44100 Hz (converted road) and 48000 Hz; with the input switch on, the right input
// alone plays the same, whatever the left one carries.
class HostMonoTrackTest : public zarvo::test::ProcessorFixture, public ::testing::WithParamInterface<double>
{
};

TEST_P (HostMonoTrackTest, OneInputChannelSoundsLikeTheMonoBus)
{
    const double rate = GetParam();
    const int block = 512;
    prepare (rate, block, 1, 2);
    ASSERT_EQ (processor->getTotalNumInputChannels(), 1);

    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, rate);
    guitar.resize ((size_t) rate);
    const std::vector<float> silence (guitar.size());
    const std::vector<float> other (guitar.rbegin(), guitar.rend());

    zarvo::test::settle (*processor, block);
    const auto monoBus = zarvo::test::playThrough (*processor, { guitar }, block);
    ASSERT_EQ (monoBus.size(), 2u);

    struct Track
    {
        const char* name;
        bool rightInput;
        Signals inputs;
    };
    const Track tracks[] = { { "guitar left, right silent", false, { guitar, silence } },
                             { "guitar right, switch on", true, { other, guitar } } };
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        HostedPlugin host (rate, block);
        ASSERT_TRUE (host.isLoaded()) << host.error;
        if (track.rightInput)
        {
            auto document = host.pluginDocument();
            zarvo::test::setParameterValue (*document, ZarvoIds::leftRightInputSwitch, 1.0f);
            host.setPluginDocument (*document);
        }
        zarvo::test::settle (host.plugin(), block);
        const auto hosted = zarvo::test::playThrough (host.plugin(), track.inputs, block);

        ASSERT_EQ (hosted.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Equal within the rounding of the convolutions, whose background loads end at moments that
            // differ from run to run.
            EXPECT_LT (zarvo::test::largestDifference (hosted[ch], monoBus[ch]), 1.0e-5f) << "channel " << ch;
            EXPECT_GT (zarvo::test::peakOf (monoBus[ch]), 0.05f) << "channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, HostMonoTrackTest, ::testing::Values (44100.0, 48000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });
