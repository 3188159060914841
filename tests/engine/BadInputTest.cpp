// One bad input sample must not silence the processor for good. A steady tone, broken by each kind of bad input
// a careless or broken host may send (a lone NaN or infinity, a block or half a second of NaN, values near the
// largest float), then the tone again: the output stays finite, and the sound is back at its level within 3 dB
// half a second after clean input resumed (nothing is left to wait for: the delay's repeats of a blast held at
// the input's bound stay within that too). Huge finite values and denormal numbers, which the processor already
// played through, go through the same script. At the host settings and sounds where the fault showed (the
// amplifier alone, the default preset, every pedal on a high-gain preset), with and without the host's bypass
// on while the bad samples arrive. HostBadInputTest plays the bad inputs through the built bundle and looks two
// seconds after, as a listener would.

#include "support/BadInputScript.h"
#include "support/ProcessorFixture.h"

#include "ReferenceGuitar.h"
#include "engine/HostInputGuard.h"
#include "model/ZarvoConstants.h"

#include <cstring>
#include <limits>

namespace
{
using namespace zarvo::test;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

// What the host hands in: a sample that is not a number or is infinite counts as silence, a finite one beyond
// 60 dB above full scale is held there with its sign, and everything else passes to the bit (the guitar, the
// sign of a zero, denormal numbers, values of 4 and more that earlier plug-ins may leave in a float track).
TEST (HostInputGuard, BadSamplesBecomeSafeAndEverythingElsePassesToTheBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct { float in, out; } cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { -std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::signaling_NaN(), 0.0f }, { inf, 0.0f }, { -inf, 0.0f },
        { 1.0e30f, 1000.0f }, { -std::numeric_limits<float>::max(), -1000.0f }, { 1.0e20f, 1000.0f },
        { 1000.0001f, 1000.0f }, { 1000.0f, 1000.0f }, { -999.99f, -999.99f }, { 4.0f, 4.0f }, { -1.0f, -1.0f },
        { 0.0f, 0.0f }, { -0.0f, -0.0f }, { std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min() },
    };
    // Each case alone, and all of them in one block among ordinary samples.
    std::vector<float> block (64, 0.25f), expected (64, 0.25f);
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        float x = cases[k].in;
        HostInputGuard::makeSafe (&x, 1);
        EXPECT_TRUE (sameBits (x, cases[k].out)) << "case " << k << ": " << x;
        block[3 * k] = cases[k].in;
        expected[3 * k] = cases[k].out;
    }
    HostInputGuard::makeSafe (block.data(), (int) block.size());
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_TRUE (sameBits (block[i], expected[i])) << "sample " << i;

    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, 48000.0);
    guitar.resize (48000);
    for (auto& x : guitar)
        x *= 4.0f; // +12 dB above its -12 dBFS peak
    const auto untouched = guitar;
    HostInputGuard::makeSafe (guitar.data(), (int) guitar.size());
    EXPECT_EQ (std::memcmp (guitar.data(), untouched.data(), guitar.size() * sizeof (float)), 0);
}

namespace
{
enum class Sound
{
    defaultPreset,
    cabinetAndEffectsOff,
    everyPedalHighGain
};

struct BadInputCase
{
    double rate;
    int block;
    Sound sound;
    bool bypassed;
};

std::string nameOf (const BadInputCase& c)
{
    static const char* const sounds[] = { "default_preset", "cabinet_and_effects_off", "every_pedal_high_gain" };
    return std::to_string ((int) c.rate) + "_" + std::to_string (c.block) + "_" + sounds[(int) c.sound]
           + (c.bypassed ? "_bypassed" : "");
}

std::string caseName (const ::testing::TestParamInfo<BadInputCase>& info) { return nameOf (info.param); }
void PrintTo (const BadInputCase& c, std::ostream* os) { *os << nameOf (c); }

class BadInputTest : public ProcessorFixture, public ::testing::WithParamInterface<BadInputCase>
{
protected:
    void chooseSound (Sound sound)
    {
        if (sound == Sound::cabinetAndEffectsOff)
        {
            setParameter (ZarvoIds::fx, 0.0f);
            setParameter (ZarvoIds::cabOn, 0.0f);
        }
        else if (sound == Sound::everyPedalHighGain)
        {
            // "Saturated Solo" of the high-gain model, every pedal and both microphones on.
            processor->chooseModel (2);
            processor->ampModelList.amps[2]->currentPresetIndex = 3;
            processor->presetChanged();
            for (auto* id : { ZarvoIds::odOn, ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::chorusOn,
                              ZarvoIds::dlyOn, ZarvoIds::reverbOn, ZarvoIds::cabOn, ZarvoIds::fx })
                setParameter (id, 1.0f);
            setParameter (ZarvoIds::micsCrossfader, 0.5f);
        }
    }
};
} // namespace

TEST_P (BadInputTest, TheSoundComesBackWhenCleanInputResumes)
{
    const auto c = GetParam();
    chooseSound (c.sound);
    prepare (c.rate, c.block);
    settle (*processor, c.block);

    const BadInputScript script (c.rate, c.block,
                                 { BadInput::oneNaN, BadInput::onePlusInfinity, BadInput::oneMinusInfinity,
                                   BadInput::blockOfNaN, BadInput::halfSecondOfNaN, BadInput::tenToTheThirty,
                                   BadInput::largestFloat, BadInput::tenToTheTwenty, BadInput::denormals },
                                 c.bypassed, 0.5);
    script.expectRecovery (script.play (*processor, 2), nameOf (c));
}

INSTANTIATE_TEST_SUITE_P (HostSettings, BadInputTest,
                          ::testing::Values (BadInputCase { 48000.0, 128, Sound::defaultPreset, false },
                                             BadInputCase { 44100.0, 512, Sound::defaultPreset, false },
                                             BadInputCase { 48000.0, 128, Sound::cabinetAndEffectsOff, false },
                                             BadInputCase { 48000.0, 128, Sound::everyPedalHighGain, false },
                                             BadInputCase { 44100.0, 512, Sound::everyPedalHighGain, true },
                                             BadInputCase { 48000.0, 128, Sound::defaultPreset, true }),
                          caseName);

// A running state that becomes non-finite past the input's guard (a parameter a broken host sets to NaN, or a
// fault in a stage) is found and the stage started afresh: the amplifier's curve lookup would hide the NaN and
// leave a near-silence for good. The restart is hidden by the amplifier's mute: what the broken state plays
// fades out, the silence covers the restart, and the sound fades back in without a click; no output is
// non-finite, and the sound is back at its level half a second after the break.
namespace
{
enum class Break
{
    preAmplifierFilter,  // NaN in the first pre-amplifier stage's input low-pass
    powerStageOutput,    // NaN in a power stage's output high-pass: the amplifier's own output turns NaN
    masterParameter      // the master knob set to NaN for one block, as a broken host may send it
};

const char* nameOf (Break b)
{
    static const char* const names[] = { "pre_amplifier_filter", "power_stage_output", "master_parameter" };
    return names[(int) b];
}

std::string breakName (const ::testing::TestParamInfo<Break>& info) { return nameOf (info.param); }
void PrintTo (Break b, std::ostream* os) { *os << nameOf (b); }

class BrokenStateTest : public ProcessorFixture, public ::testing::WithParamInterface<Break>
{
};
} // namespace

TEST_P (BrokenStateTest, IsFoundAndRestartedWithoutAClick)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    setParameter (ZarvoIds::fx, 0.0f); // the amplifier and the cabinet only: the steady tone's steps stay steady
    prepare (rate, block);
    settle (*processor, block);

    AmpProcessor* amp = nullptr;
    for (auto* node : processor->engineChain.nodes)
        if (auto* a = dynamic_cast<AmpProcessor*> (node->getProcessor()))
            amp = a;
    ASSERT_NE (amp, nullptr);

    const size_t length = (size_t) rate * 2, breakAt = (size_t) rate / block * block;
    std::vector<float> tone (length);
    for (size_t i = 0; i < length; ++i)
        tone[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / rate);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* master = processor->parameterTree.getParameter (ZarvoIds::master);
    const float masterBefore = master->getValue();
    const auto out = playThrough (*processor, { tone, tone }, block, {}, [&] (size_t start, int, juce::MidiBuffer&) {
        if (start == breakAt)
        {
            if (GetParam() == Break::preAmplifierFilter)
                amp->tubeAmp.preampStages[0].inputFilter.y1 = nan;
            else if (GetParam() == Break::powerStageOutput)
                amp->tubeAmp.powerStages[1].outputFilter.y1 = nan;
            else
                master->setValueNotifyingHost (nan);
        }
        else if (start == breakAt + block)
            master->setValueNotifyingHost (masterBefore);
    })[0];

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << "at " << i;

    const auto largestStep = [&out] (size_t from, size_t to) {
        float step = 0.0f;
        for (size_t i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (out[i] - out[i - 1]));
        return step;
    };
    const auto rms = [&out] (size_t from, size_t count) {
        double sum = 0.0;
        for (size_t i = from; i < from + count; ++i)
            sum += (double) out[i] * out[i];
        return 10.0 * std::log10 (sum / (double) count + 1.0e-30);
    };

    // From the block after the break on: the fade-out, the silence, the restart and the fade-in.
    const float steady = largestStep (breakAt / 2, breakAt);
    const float restart = largestStep (breakAt + block, (size_t) (breakAt + rate / 2));
    EXPECT_LT (restart, 1.25f * steady) << "steady " << steady;
    const auto quarter = (size_t) (rate / 4);
    EXPECT_NEAR (rms (breakAt + (size_t) (rate / 2), quarter), rms (breakAt - quarter, quarter), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Breaks, BrokenStateTest,
                          ::testing::Values (Break::preAmplifierFilter, Break::powerStageOutput, Break::masterParameter),
                          breakName);
