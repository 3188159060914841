// The switches a host automates, thrown through the built bundle as a host throws them: the host sets the
// plug-in's parameter between two calls, the framework's VST3 wrapper hands it over at the start of the next.
// At 44100 Hz with 64-sample blocks (the rate the processor converts from), over the steady tone of
// SwitchClickRecorder: each pedal, the cabinet and the effects switch, there and back, without a click.

#include "support/HostedPlugin.h"
#include "support/SwitchClicks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace zarvo::test;

TEST (HostSwitchClickTest, EveryAutomatedSwitchBothWaysWithoutAClick)
{
    constexpr double rate = 44100.0, steadySeconds = 1.0, transitionSeconds = 0.6;
    constexpr int block = 64;
    HostedPlugin host (rate, block);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    auto& plugin = host.plugin();
    SwitchClickRecorder recorder (rate, block);

    const auto set = [&] (const char* name, float value) {
        auto* parameter = parameterNamed (plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    };
    const auto settle = [&] {
        for (int i = 0; i < 10; ++i)
        {
            recorder.play (plugin, 0.1);
            pumpMessages (5);
        }
        recorder.play (plugin, steadySeconds);
    };

    // From the first preset with its reverb off (no reverb tail mixing into the sounds compared); the effects
    // switch last, with the reverb on as that preset has it.
    std::vector<ThrownSwitch> switches;
    set ("Reverb On", 0.0f);
    settle();
    for (const char* name : { "NG on", "Compressor On", "OD on", "Chorus On", "Delay On", "Reverb On", "Cab Sim On", "FX" })
    {
        if (juce::String (name) == "FX")
        {
            set ("Reverb On", 1.0f);
            settle();
        }
        auto* parameter = parameterNamed (plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        const float before = parameter->getValue() > 0.5f ? 1.0f : 0.0f;

        ThrownSwitch thrown { name, recorder.now(), 0, false };
        parameter->setValueNotifyingHost (1.0f - before);
        recorder.play (plugin, transitionSeconds + steadySeconds);
        thrown.back = recorder.now();
        parameter->setValueNotifyingHost (before);
        recorder.play (plugin, transitionSeconds + steadySeconds);
        switches.push_back (thrown);
    }

    std::cout << expectNoClicks (recorder, switches, steadySeconds, transitionSeconds);
}
