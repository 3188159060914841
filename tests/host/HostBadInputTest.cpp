// Through the built bundle, as a host loads it: a steady tone, then each of one NaN, one +Inf, one -Inf, a block
// of NaN, half a second of NaN, values of 1e30 and of the largest float, each followed by the tone again. No
// output sample is non-finite, and two seconds after clean input resumes the level is within 3 dB of what it
// was before; the same with the host's bypass on while the bad samples arrive, then off. At 48000 / 128 and
// 44100 / 512 with the default preset, and at 48000 / 128 with every pedal on a high-gain preset. Before, one
// such sample left the output near -141 dBFS for good. BadInputTest plays the same script on the processor
// itself, at more settings.

#include "support/BadInputScript.h"
#include "support/HostedPlugin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace zarvo::test;

struct HostedBadInputCase
{
    double rate;
    int block;
    bool everyPedalHighGain;
};

std::string nameOf (const HostedBadInputCase& c)
{
    return std::to_string ((int) c.rate) + "_" + std::to_string (c.block)
           + (c.everyPedalHighGain ? "_every_pedal_high_gain" : "_default_preset");
}

std::string caseName (const ::testing::TestParamInfo<HostedBadInputCase>& info) { return nameOf (info.param); }
void PrintTo (const HostedBadInputCase& c, std::ostream* os) { *os << nameOf (c); }

class HostBadInputTest : public ::testing::TestWithParam<HostedBadInputCase>
{
};
} // namespace

TEST_P (HostBadInputTest, TheSoundComesBackWhenCleanInputResumes)
{
    const auto c = GetParam();
    HostedPlugin host (c.rate, c.block);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    auto& plugin = host.plugin();

    if (c.everyPedalHighGain)
    {
        // Program 23: the high-gain model's "Saturated Solo"; its job runs on the plug-in's own message thread.
        const Signals silence (2, std::vector<float> ((size_t) c.block));
        playThrough (plugin, silence, c.block, {}, [] (size_t, int, juce::MidiBuffer& midi) {
            midi.addEvent (juce::MidiMessage::programChange (1, 23), 0);
        });
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (host.pluginDocument()->getIntAttribute ("AmpNr") != 2 && juce::Time::getMillisecondCounter() < end)
            pumpMessages (10);
        ASSERT_EQ (host.pluginDocument()->getIntAttribute ("AmpNr"), 2);

        for (const char* name : { "NG on", "Compressor On", "OD on", "Chorus On", "Delay On", "Reverb On", "Cab Sim On", "FX" })
        {
            auto* parameter = parameterNamed (plugin, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setValueNotifyingHost (1.0f);
        }
    }
    settle (plugin, c.block);

    const std::vector<BadInput> kinds { BadInput::oneNaN,          BadInput::onePlusInfinity, BadInput::oneMinusInfinity,
                                        BadInput::blockOfNaN,      BadInput::halfSecondOfNaN, BadInput::tenToTheThirty,
                                        BadInput::largestFloat };
    for (const bool bypassed : { false, true })
    {
        const BadInputScript script (c.rate, c.block, kinds, bypassed);
        script.expectRecovery (script.play (plugin, 2), nameOf (c));
    }
}

INSTANTIATE_TEST_SUITE_P (HostSettings, HostBadInputTest,
                          ::testing::Values (HostedBadInputCase { 48000.0, 128, false },
                                             HostedBadInputCase { 44100.0, 512, false },
                                             HostedBadInputCase { 48000.0, 128, true }),
                          caseName);
