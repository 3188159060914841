// Every switch a player, a preset or a host throws while the guitar rings must come in without a click.
//
// A steady tone (110 Hz with four harmonics, peak -12 dBFS) plays through the processor; each switch is thrown
// between two blocks and, after the sound has settled, thrown back. A click is the largest sample-to-sample
// step of the output after a 5 kHz high-pass, from the switch until the sound is steady again, against the
// largest such step in a steady second of the same sound on either side (a ramp or a cross-fade reads about
// 0 dB); the stretch holds the 20 ms after the switch and, for the designed mute, the 20 ms after its silence,
// and whatever arrives later (a chorus's or a delay's wet signal). The output's peak over the same stretch must
// not rise more than 1 dB above the louder steady side. Where the switch starts the amplifier's designed mute,
// its silence is measured too.

#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>

namespace
{
struct HostSetting
{
    double rate;
    int block;
};

void PrintTo (const HostSetting& s, std::ostream* os) { *os << s.rate << " Hz, " << s.block << " samples"; }

// What one switching measurement found, both ways.
struct Transition
{
    double clickDb = 0.0;      // largest high-passed step against the steady sounds' largest
    double peakDb = 0.0;       // largest magnitude against the louder steady side
    double silenceMs = 0.0;    // longest stretch 60 dB below the steady peak
};

// Second-order Butterworth high-pass at 5 kHz, run in double precision over a whole recording.
std::vector<double> highPassSteps (const std::vector<float>& x, double rate)
{
    const double w = std::tan (juce::MathConstants<double>::pi * 5000.0 / rate);
    const double q = 1.0 / std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + w / q + w * w);
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;

    std::vector<double> steps (x.size(), 0.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        if (i > 0)
            steps[i] = std::abs (y - y1);
        y2 = y1;
        y1 = y;
    }
    return steps;
}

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
        const auto s = GetParam();
        prepare (s.rate, s.block);
        left.reserve ((size_t) (s.rate * 45.0));
        right.reserve ((size_t) (s.rate * 45.0));
    }

    // The tone, continuous from block to block.
    float toneSample()
    {
        const double t = (double) phase++ / GetParam().rate;
        double x = 0.0;
        for (int k = 1; k <= 5; ++k)
            x += std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * k * t) / k;
        return (float) (x * toneScale);
    }

    void play (double seconds)
    {
        const auto s = GetParam();
        const auto total = (size_t) std::llround (seconds * s.rate);
        juce::AudioBuffer<float> buffer (2, s.block);
        juce::MidiBuffer midi;
        for (size_t done = 0; done < total; done += (size_t) s.block)
        {
            for (int i = 0; i < s.block; ++i)
            {
                const float x = toneSample();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + s.block);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + s.block);
        }
    }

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

    size_t now() const { return left.size(); }

    // Click, peak and silence of the switch thrown at `at`, between the steady seconds that end at `at` and
    // start `transitionSeconds` later.
    Transition measure (size_t at, const std::vector<double>& stepsLeft, const std::vector<double>& stepsRight) const
    {
        const auto rate = GetParam().rate;
        const auto steady = (size_t) (steadySeconds * rate);
        const auto transition = (size_t) (transitionSeconds * rate);

        const auto largest = [&] (const std::vector<double>& l, const std::vector<double>& r, size_t from, size_t length) {
            double m = 0.0;
            for (size_t i = from; i < from + length; ++i)
                m = std::max ({ m, l[i], r[i] });
            return m;
        };
        const auto peak = [&] (size_t from, size_t length) {
            double m = 0.0;
            for (size_t i = from; i < from + length; ++i)
                m = std::max ({ m, (double) std::abs (left[i]), (double) std::abs (right[i]) });
            return m;
        };

        const double steadyStep = std::max (largest (stepsLeft, stepsRight, at - steady, steady),
                                            largest (stepsLeft, stepsRight, at + transition, steady));
        const double steadyPeak = std::max (peak (at - steady, steady), peak (at + transition, steady));

        Transition t;
        t.clickDb = juce::Decibels::gainToDecibels (largest (stepsLeft, stepsRight, at, transition) / steadyStep, -200.0);
        t.peakDb = juce::Decibels::gainToDecibels (peak (at, transition) / steadyPeak, -200.0);

        size_t run = 0, longest = 0;
        for (size_t i = at; i < at + transition; ++i)
        {
            const bool quiet = std::max (std::abs (left[i]), std::abs (right[i])) < steadyPeak * 1.0e-3;
            run = quiet ? run + 1 : 0;
            longest = std::max (longest, run);
        }
        t.silenceMs = 1000.0 * (double) longest / rate;
        return t;
    }

    std::vector<float> left, right;
    juce::int64 phase = 0;
    bool bypassed = false;

    // Peak -12 dBFS for the sum of the five partials at 1, 1/2, .. 1/5.
    const double toneScale = juce::Decibels::decibelsToGain (-12.0) / 1.5828524;
};
} // namespace

TEST_P (SwitchClickTest, EverySwitchBothWaysWithoutAClick)
{
    // Each switch is thrown there and back, with the sound settled before, between and after.
    std::vector<Switch> thrown;
    std::vector<std::pair<size_t, size_t>> moments;
    const auto throwAll = [&] (std::vector<Switch> list) {
        warmUp();
        play (steadySeconds);
        for (auto& s : list)
        {
            const auto there = now();
            s.there();
            playThroughSwitch (s.designedMute);
            const auto back = now();
            s.back();
            playThroughSwitch (s.designedMute);
            moments.emplace_back (there, back);
            thrown.push_back (std::move (s));
        }
    };

    warmUp();
    throwAll (pedalSwitches());
    throwAll (effectsSwitch());
    throwAll (designedMuteSwitches());

    const auto rate = GetParam().rate;
    const auto stepsLeft = highPassSteps (left, rate);
    const auto stepsRight = highPassSteps (right, rate);

    std::ostringstream table;
    table << std::fixed << std::setprecision (1);
    table << "| switch | there: click dB, peak dB | back: click dB, peak dB | silence ms |\n";
    for (size_t k = 0; k < thrown.size(); ++k)
    {
        const auto& s = thrown[k];
        const auto there = measure (moments[k].first, stepsLeft, stepsRight);
        const auto back = measure (moments[k].second, stepsLeft, stepsRight);
        table << "| " << s.name << " | " << there.clickDb << ", " << there.peakDb << " | " << back.clickDb << ", "
              << back.peakDb << " | ";
        if (s.designedMute)
            table << there.silenceMs << " / " << back.silenceMs;
        table << " |\n";

        for (const auto& [way, t] : { std::pair { "there", there }, std::pair { "back", back } })
        {
            EXPECT_LE (t.clickDb, 6.0) << s.name << ", " << way;
            EXPECT_LE (t.peakDb, 1.0) << s.name << ", " << way;
            if (s.designedMute)
            {
                // The amplifier's 200 ms of silence, less the 20 to 40 ms its responses and the cabinet's take to
                // ring 60 dB down after it has faded out.
                EXPECT_GE (t.silenceMs, 150.0) << s.name << ", " << way;
                EXPECT_LE (t.silenceMs, 215.0) << s.name << ", " << way;
            }
        }
    }
    std::cout << table.str();
}

INSTANTIATE_TEST_SUITE_P (HostSettings, SwitchClickTest,
                          ::testing::Values (HostSetting { 48000.0, 128 }, HostSetting { 44100.0, 64 },
                                             HostSetting { 96000.0, 32 }),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block);
                          });
