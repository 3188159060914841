// A host's bypass switch: the selected input, delayed by exactly the latency the plug-in reports, on both
// outputs; a short fade at every switch; MIDI still applying meanwhile; no framework assertion. Through the
// built bundle (stereo in, stereo out) and, for the mono input the VST3 build no longer offers, through the
// processor itself, at the converted rate 44100 Hz and at 48000 Hz.

#include "support/HostedPlugin.h"
#include "support/ProcessorFixture.h"

#include "ReferenceGuitar.h"
#include "engine/HostBypass.h"
#include "engine/state/PluginStateDocument.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace zarvo::test;

enum class Route
{
    hostedStereoInStereoOut,
    processorMonoInStereoOut
};

struct BypassCase
{
    double rate;
    int block;
    Route route;
};

void PrintTo (const BypassCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.block << " samples, "
        << (c.route == Route::hostedStereoInStereoOut ? "hosted bundle, stereo in" : "processor, mono in");
}

class HostBypassTest : public ProcessorFixture, public ::testing::WithParamInterface<BypassCase>
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        const auto c = GetParam();

        // Prepared for the other rate first: the bypass must follow the latency of the latest preparation.
        const double otherRate = c.rate == 44100.0 ? 48000.0 : 44100.0;
        if (hosted())
        {
            host = std::make_unique<HostedPlugin> (otherRate, c.block);
            ASSERT_TRUE (host->isLoaded()) << host->error;
            host->prepare (c.rate, c.block);
            latency = host->reportedLatency();
        }
        else
        {
            prepare (otherRate, c.block, 1, 2);
            prepare (c.rate, c.block, 1, 2);
            latency = processor->getLatencySamples();
        }
        ASSERT_GT (latency, 0);
    }

    bool hosted() const { return GetParam().route == Route::hostedStereoInStereoOut; }
    juce::AudioProcessor& subject()
    {
        if (hosted())
            return host->plugin();
        return *processor;
    }
    int block() const { return GetParam().block; }

    // Samples from the start of a switch after which the fade has ended.
    size_t fadeLength() const { return (size_t) std::ceil (GetParam().rate * HostBypass::fadeSeconds) + 1; }

    // The guitar on the selected input, something else on the other one.
    Signals guitarInputs (double seconds, bool onRight = false) const
    {
        auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, GetParam().rate);
        guitar.resize ((size_t) (GetParam().rate * seconds));
        if (! hosted())
            return { guitar };
        std::vector<float> other (guitar.rbegin(), guitar.rend());
        return onRight ? Signals { other, guitar } : Signals { guitar, other };
    }

    // Every output channel, from the end of the first fade on, is `input` delayed by the latency.
    void expectDelayedInput (const Signals& outputs, const std::vector<float>& input)
    {
        ASSERT_EQ (outputs.size(), 2u);
        for (size_t ch = 0; ch < outputs.size(); ++ch)
        {
            size_t mismatches = 0, first = 0;
            for (size_t i = fadeLength(); i < input.size(); ++i)
            {
                const float expected = i >= (size_t) latency ? input[i - (size_t) latency] : 0.0f;
                if (outputs[ch][i] != expected && mismatches++ == 0)
                    first = i;
            }
            EXPECT_EQ (mismatches, 0u) << "channel " << ch << ", first at sample " << first << " of " << input.size()
                                       << " (latency " << latency << ")";
        }
    }

    // Framework assertions logged by the plug-in's own framework copy (standard error) or by the one the tests
    // share with the processor (the tests' logger).
    static juce::StringArray assertions (const juce::String& standardError)
    {
        auto lines = StandardErrorCapture::assertionLines (standardError);
        lines.addArray (StandardErrorCapture::assertionLines (logger().lines().joinIntoString ("\n")));
        return lines;
    }

    std::unique_ptr<HostedPlugin> host;
    int latency = 0;
};

std::string caseName (const ::testing::TestParamInfo<BypassCase>& info)
{
    return std::to_string ((int) info.param.rate) + (info.param.route == Route::hostedStereoInStereoOut ? "_hosted_stereo_in" : "_processor_mono_in");
}
} // namespace

TEST_P (HostBypassTest, BothOutputsAreTheSelectedInputDelayedByTheLatency)
{
    const auto inputs = guitarInputs (1.0);
    logger().clear();
    StandardErrorCapture standardError;
    const auto outputs = playThrough (subject(), inputs, block(), [] (size_t) { return true; });

    expectDelayedInput (outputs, inputs.front());
    EXPECT_GT (peakOf (outputs[1], (size_t) latency), 0.1f);
    const auto asserted = assertions (standardError.stop());
    EXPECT_TRUE (asserted.isEmpty()) << asserted.joinIntoString ("\n");
}

// Only a stereo input has a right channel to choose.
class HostBypassStereoInputTest : public HostBypassTest
{
};

TEST_P (HostBypassStereoInputTest, WithTheInputSwitchOnTheRightInputIsBypassed)
{
    auto document = host->pluginDocument();
    setParameterValue (*document, ZarvoIds::leftRightInputSwitch, 1.0f);
    host->setPluginDocument (*document);

    const auto inputs = guitarInputs (0.5, true);
    const auto outputs = playThrough (subject(), inputs, block(), [] (size_t) { return true; });
    expectDelayedInput (outputs, inputs[1]);
}

// Bypass switched on and off every 100 ms over a tone: at the switches the output moves no faster than the two
// signals themselves do plus the fade's share of the difference between them.
TEST_P (HostBypassTest, SwitchingEveryTenthOfASecondNeverClicks)
{
    settle (subject(), block());
    const double rate = GetParam().rate;
    const size_t length = (size_t) (rate * 1.2);
    std::vector<float> tone (length);
    for (size_t i = 0; i < length; ++i)
        tone[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 196.0 * (double) i / rate);
    const Signals inputs = hosted() ? Signals { tone, tone } : Signals { tone };

    const auto tenth = (size_t) (rate * 0.1);
    std::vector<size_t> switches;
    bool lastBypassed = false;
    logger().clear();
    StandardErrorCapture standardError;
    const auto outputs = playThrough (subject(), inputs, block(), [&] (size_t start) {
        const bool bypassed = (start / tenth) % 2 == 1;
        if (bypassed != lastBypassed)
            switches.push_back (start);
        lastBypassed = bypassed;
        return bypassed;
    });
    ASSERT_GE (switches.size(), 10u);

    const auto nearSwitch = [&] (size_t i) {
        for (const auto s : switches)
            if (i >= s && i <= s + fadeLength())
                return true;
        return false;
    };
    for (size_t ch = 0; ch < outputs.size(); ++ch)
    {
        const auto& out = outputs[ch];
        float steadyStep = 0.0f, steadyPeak = 0.0f, switchStep = 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
        {
            const float step = std::abs (out[i] - out[i - 1]);
            if (nearSwitch (i))
                switchStep = std::max (switchStep, step);
            else
            {
                steadyStep = std::max (steadyStep, step);
                steadyPeak = std::max (steadyPeak, std::abs (out[i]));
            }
        }
        // During a fade each sample moves by a step of either signal plus 1/fade of their difference.
        const float allowed = steadyStep + 2.0f * steadyPeak / (float) (fadeLength() - 1) + 1.0e-4f;
        EXPECT_LE (switchStep, allowed) << "channel " << ch << ": steady steps up to " << steadyStep << ", peak " << steadyPeak;
        EXPECT_GT (steadyPeak, 0.1f) << "channel " << ch;
    }
    const auto asserted = assertions (standardError.stop());
    EXPECT_TRUE (asserted.isEmpty()) << asserted.joinIntoString ("\n");
}

// The user's MIDI commands go on applying while the host bypasses: a mapped controller moves its parameter
// and (where the wrapper delivers them: the standalone application) a program change picks model and preset.
TEST_P (HostBypassTest, MidiMappingsAndProgramChangesApplyWhileBypassed)
{
    if (hosted())
    {
        auto document = host->pluginDocument();
        auto* settings = document->getChildByName (PluginStateDocument::userMidiSettingsTag);
        ASSERT_NE (settings, nullptr);
        auto* mapping = settings->createNewChildElement (PluginStateDocument::midiMappingTag);
        mapping->setAttribute ("ccNr", 7);
        mapping->setAttribute ("chNr", 0);
        mapping->setAttribute ("parameterName", ZarvoIds::drive);
        host->setPluginDocument (*document);
        ASSERT_NE (parameterValue (*host->pluginDocument(), ZarvoIds::drive), 1.0f);
    }
    else
    {
        processor->midiState.midiMappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::drive), 7, 0);
    }

    const auto inputs = guitarInputs (0.3);
    playThrough (subject(), inputs, block(), [] (size_t) { return true; }, [&] (size_t start, int, juce::MidiBuffer& midi) {
        if (start == (size_t) block() * 4)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
            midi.addEvent (juce::MidiMessage::programChange (1, 23), 1);
        }
    });
    pumpMessages (50);

    if (hosted())
    {
        EXPECT_FLOAT_EQ (parameterValue (*host->pluginDocument(), ZarvoIds::drive), 1.0f);
        // The wrapper hands the program change on too; its job runs on the plug-in's own message thread.
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (host->pluginDocument()->getIntAttribute ("AmpNr") != 2 && juce::Time::getMillisecondCounter() < end)
            pumpMessages (10);
        EXPECT_EQ (host->pluginDocument()->getIntAttribute ("AmpNr"), 2);
        return;
    }

    EXPECT_FLOAT_EQ (processor->parameterTree.getRawParameterValue (ZarvoIds::drive)->load(), 1.0f);
    processor->runPendingProgramChanges();
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 2);
    EXPECT_EQ (logger().countStartingWith ("ProgramChange: 23"), 1);
}

INSTANTIATE_TEST_SUITE_P (HostRatesAndLayouts, HostBypassTest,
                          ::testing::Values (BypassCase { 44100.0, 256, Route::hostedStereoInStereoOut },
                                             BypassCase { 48000.0, 512, Route::hostedStereoInStereoOut },
                                             BypassCase { 44100.0, 512, Route::processorMonoInStereoOut },
                                             BypassCase { 48000.0, 256, Route::processorMonoInStereoOut }),
                          caseName);
INSTANTIATE_TEST_SUITE_P (HostRates, HostBypassStereoInputTest,
                          ::testing::Values (BypassCase { 44100.0, 256, Route::hostedStereoInStereoOut },
                                             BypassCase { 48000.0, 512, Route::hostedStereoInStereoOut }),
                          caseName);

namespace
{
class HostBypassLongBlockTest : public ProcessorFixture
{
};
} // namespace

// A block longer than the preparation announced goes through the bypass in pieces, just as exactly.
TEST_F (HostBypassLongBlockTest, BlocksLongerThanAnnouncedAreBypassedInPieces)
{
    prepare (44100.0, 256);
    const int latency = processor->getLatencySamples();
    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, 44100.0);
    guitar.resize (44100);
    const auto outputs = playThrough (*processor, { guitar, guitar }, 3000, [] (size_t) { return true; });

    const auto fade = (size_t) std::ceil (44100.0 * HostBypass::fadeSeconds) + 1;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = fade; i < guitar.size(); ++i)
            ASSERT_EQ (outputs[ch][i], i >= (size_t) latency ? guitar[i - (size_t) latency] : 0.0f) << "channel " << ch << ", sample " << i;
}
