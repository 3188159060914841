// Every switch a player, a preset or a host throws while the guitar rings must come in without a click.
//
// A steady tone (110 Hz with four harmonics, peak -12 dBFS) plays through the processor; each switch is thrown
// between two blocks and, after the sound has settled, thrown back (SwitchClickRecorder measures it). The
// stretch measured after a switch holds the 20 ms after it and, for the designed mute, the 20 ms after its
// silence, and whatever arrives later (a chorus's or a delay's wet signal, a delay's first repeat).

#include "support/ProcessorFixture.h"
#include "support/SwitchClicks.h"

#include "model/ZarvoConstants.h"

#include <functional>
#include <iostream>

namespace
{
using zarvo::test::SwitchClickRecorder;
using zarvo::test::ThrownSwitch;

struct HostSetting
{
    double rate;
    int block;
};

void PrintTo (const HostSetting& s, std::ostream* os) { *os << s.rate << " Hz, " << s.block << " samples"; }

class SwitchClickTest : public zarvo::test::ProcessorFixture, public ::testing::WithParamInterface<HostSetting>
{
protected:
    // One thing a player, a preset or a host switches, and how it is thrown there and back.
    struct Switch
    {
        std::string name;
        std::function<void()> there;
        std::function<void()> back;
        bool designedMute = false;
    };

    static constexpr double steadySeconds = 1.0;
    // From the switch until the sound is steady again: covers the designed mute (200 ms of silence and its
    // fades), the chorus's wet signal arriving 20 ms late and the delay's first repeat half a second later.
    static constexpr double transitionSeconds = 0.6;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (GetParam().rate, GetParam().block);
    }

    void play (double seconds) { recorder.play (*processor, seconds, bypassed); }

    // The audio after a switch. The test renders many times faster than real time, but in a host the message
    // loop (which delivers the cabinet's changes) and the loader thread (which reads new responses) run while
    // the audio plays: through the designed mute they are given the time a host would give them, the audio
    // rendered in 10 ms pieces with 10 ms of the message loop after each.
    void playThroughSwitch (bool designedMute)
    {
        double played = 0.0;
        if (designedMute)
            for (; played < 0.25; played += 0.01)
            {
                play (0.01);
                zarvo::test::pumpMessages (10);
            }
        play (transitionSeconds - played + steadySeconds);
    }

    // Plays past the start mute and until every response has been loaded and swapped in.
    void warmUp()
    {
        for (int i = 0; i < 10; ++i)
        {
            play (0.1);
            zarvo::test::pumpMessages (5);
        }
    }

    // Thrown from the first model's first preset with its reverb off, so that no reverb tail mixes into
    // the sounds compared (a tail from before a switch and the new sound can add up to a peak of their own):
    // the pedals, the cabinet and the host's bypass, then the reverb on and off.
    std::vector<Switch> pedalSwitches()
    {
        setParameter (ZarvoIds::reverbOn, 0.0f);
        std::vector<Switch> list;
        for (const auto& [name, id] : { std::pair { "noise gate", ZarvoIds::ngOn }, { "compressor", ZarvoIds::compressorOn },
                                        { "overdrive", ZarvoIds::odOn }, { "chorus", ZarvoIds::chorusOn },
                                        { "delay", ZarvoIds::dlyOn }, { "reverb", ZarvoIds::reverbOn },
                                        { "cab_on", ZarvoIds::cabOn } })
            list.push_back (toggle (name, id));
        list.push_back ({ "host bypass", [this] { bypassed = true; }, [this] { bypassed = false; } });
        return list;
    }

    // The effects switch with the reverb on, as the first preset has it: off, then on again.
    std::vector<Switch> effectsSwitch()
    {
        setParameter (ZarvoIds::reverbOn, 1.0f);
        return { toggle ("fx", ZarvoIds::fx) };
    }

    Switch toggle (const char* name, const char* id)
    {
        const bool on = processor->parameterTree.getRawParameterValue (id)->load() > 0.5f;
        return { name, [this, id, on] { setParameter (id, on ? 0.0f : 1.0f); }, [this, id, on] { setParameter (id, on ? 1.0f : 0.0f); } };
    }

    // What a MIDI program change's job does on the message thread, and a host restoring a state: each starts
    // the amplifier's designed mute. Between clean presets, whose sounds show a click most, and with their
    // effects off so that no tail rings through the mute and its silence shows: from the first model's first
    // preset to its second, to the second model's second preset, and a state of the third model's second.
    std::vector<Switch> designedMuteSwitches()
    {
        for (const auto [model, preset] : { std::pair { 0, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } })
        {
            auto& state = *processor->ampModelList.amps[(size_t) model]->presets[(size_t) preset]->state;
            for (auto* parameter : state.getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == ZarvoIds::fx)
                    parameter->setAttribute ("value", 0);
        }
        processor->runProgramChange (0);

        std::vector<Switch> list;
        const auto program = [this] (int number) { return [this, number] { processor->runProgramChange (number); }; };
        list.push_back ({ "preset change (program 0 <-> 1)", program (1), program (0), true });
        list.push_back ({ "model change (program 0 <-> 11)", program (11), program (0), true });

        juce::MemoryBlock original, saved;
        processor->getStateInformation (original);
        processor->runProgramChange (21);
        processor->getStateInformation (saved);
        processor->setStateInformation (original.getData(), (int) original.getSize());
        const auto restore = [this] (juce::MemoryBlock state) {
            return [this, state] { processor->setStateInformation (state.getData(), (int) state.getSize()); };
        };
        list.push_back ({ "state restore (program 0 <-> 21)", restore (saved), restore (original), true });
        return list;
    }

    // Each switch thrown there and back, with the sound settled before, between and after.
    void throwAll (std::vector<Switch> list)
    {
        warmUp();
        play (steadySeconds);
        for (auto& s : list)
        {
            ThrownSwitch thrown { s.name, recorder.now(), 0, s.designedMute };
            s.there();
            playThroughSwitch (s.designedMute);
            thrown.back = recorder.now();
            s.back();
            playThroughSwitch (s.designedMute);
            switches.push_back (thrown);
        }
    }

    SwitchClickRecorder recorder { GetParam().rate, GetParam().block };
    std::vector<ThrownSwitch> switches;
    bool bypassed = false;
};
} // namespace

TEST_P (SwitchClickTest, EverySwitchBothWaysWithoutAClick)
{
    warmUp();
    throwAll (pedalSwitches());
    throwAll (effectsSwitch());
    throwAll (designedMuteSwitches());
    std::cout << zarvo::test::expectNoClicks (recorder, switches, steadySeconds, transitionSeconds);
}

INSTANTIATE_TEST_SUITE_P (HostSettings, SwitchClickTest,
                          ::testing::Values (HostSetting { 48000.0, 128 }, HostSetting { 44100.0, 64 },
                                             HostSetting { 96000.0, 32 }),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block);
                          });
