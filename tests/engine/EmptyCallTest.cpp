// A call of 0 samples (VST3 hosts send them to hand over parameter changes and MIDI while no audio runs) does
// what it carries and nothing else. On the processor itself, where every run can be made to take its program
// change's job and its background loads at the same moments: the changes brought by an empty call play, sample
// for sample, as the same changes brought by the next block; an empty call before every block changes nothing
// at all; and no framework assertion is logged. At a rate played as it is and at a converted one, with the
// reverb on, and while a switch, the host's bypass or the start after a preparation fades.

#include "support/HostedPlugin.h"
#include "support/TestEnvironment.h"

#include "ReferenceGuitar.h"
#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using namespace zarvo::test;

// What is under way when the changes come.
enum class Moment
{
    reverbPlaying,       // the reverb on for a while
    reverbSwitchingIn,   // the reverb switched on with the block before: its cross-fade and swell under way
    cabinetSwitchingOut, // the cabinet switched off with the block before, the reverb on
    bypassSwitchingOn,   // the host's bypass engaged with the block before, the reverb on
    afterPreparation     // the changes come before the first block after a preparation (its mute under way)
};

const char* const momentNames[] = { "reverb_playing", "reverb_switching_in", "cabinet_switching_out",
                                    "bypass_switching_on", "after_preparation" };

struct EmptyCallCase
{
    double rate;
    int block;
    Moment moment;
};

void PrintTo (const EmptyCallCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.block << " samples, " << momentNames[(int) c.moment];
}

// Where the changes travel.
enum class Delivery
{
    withTheNextBlock,
    inAnEmptyCall,
    withTheNextBlockAndAnEmptyCallBeforeEveryBlock
};

// The changes: a host's parameter change (the input knob, which a preset leaves alone), a mapped controller
// (on the output knob, likewise) and a program change that chooses the second model and its third preset.
constexpr float newInput = 0.62f;
constexpr int mappedController = 7;
constexpr int controllerValue = 100;
constexpr int program = 12;

struct Run
{
    Signals outputs;
    juce::StringArray log;
    float input = 0.0f;
    float output = 0.0f;
    int model = -1;
    int preset = -1;
};

// Runs the message loop until everything posted to it so far, and what that posts in turn, has run: the same
// messages at the same moment in every run, however slow the machine.
void deliverPostedMessages()
{
    for (int round = 0; round < 2; ++round)
    {
        const auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        EXPECT_TRUE (pumpUntil ([&delivered] { return delivered->load(); }));
    }
}

Run play (const EmptyCallCase& c, Delivery delivery)
{
    logger().clear();
    auto processor = std::make_unique<ZarvoAudioProcessor>();
    auto& p = *processor;
    p.setPlayConfigDetails (2, 2, c.rate, c.block);
    p.prepareToPlay (c.rate, c.block);
    p.midiState.midiMappings.changeOrAdd (p.parameterTree.getParameter (ZarvoIds::output), mappedController, 0);
    const auto set = [&p] (const char* id, float value) { p.parameterTree.getParameter (id)->setValueNotifyingHost (value); };
    set (ZarvoIds::reverbOn, c.moment == Moment::reverbSwitchingIn ? 0.0f : 1.0f);
    set (ZarvoIds::cabOn, 1.0f);

    juce::AudioBuffer<float> buffer (2, c.block);
    juce::MidiBuffer midi, none;
    bool bypassed = false;
    // Each call is followed by the background loads it asked for, run here: a new response then takes effect
    // with the same block in every run, where the loader thread would finish at a moment of its own.
    const auto call = [&] (juce::MidiBuffer& blockMidi) {
        if (bypassed)
            p.processBlockBypassed (buffer, blockMidi);
        else
            p.processBlock (buffer, blockMidi);
        p.convolutionQueue.runWaitingCommands();
    };
    const auto emptyCall = [&] (juce::MidiBuffer& callMidi) {
        // As a host calls: the channels are there, the count of samples is 0.
        buffer.setSize (2, 0, false, false, true);
        call (callMidi);
    };
    const auto silentBlock = [&] {
        buffer.setSize (2, c.block, false, false, true);
        buffer.clear();
        none.clear();
        call (none);
    };

    // Until the start mute has passed and every response is loaded; the message loop delivers the notifications
    // the model sent at creation.
    if (c.moment != Moment::afterPreparation)
    {
        deliverPostedMessages();
        for (int b = 0; b * c.block < (int) (c.rate * 0.5); ++b)
            silentBlock();
        deliverPostedMessages();
    }

    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, c.rate);
    guitar.resize ((size_t) (c.rate * 0.8));
    const int switchBlock = c.moment == Moment::afterPreparation ? -1 : (int) (c.rate * 0.2) / c.block;

    Run run;
    run.outputs.assign (2, std::vector<float> (guitar.size()));
    logger().clear();
    for (int b = 0; (size_t) b * (size_t) c.block < guitar.size(); ++b)
    {
        const auto start = (size_t) b * (size_t) c.block;
        midi.clear();
        if (b == switchBlock)
        {
            if (c.moment == Moment::reverbSwitchingIn)
                set (ZarvoIds::reverbOn, 1.0f);
            if (c.moment == Moment::cabinetSwitchingOut)
                set (ZarvoIds::cabOn, 0.0f);
            if (c.moment == Moment::bypassSwitchingOn)
                bypassed = true;
        }
        if (b == switchBlock + 1)
        {
            // The framework sets a host's parameter change before it calls the processor.
            set (ZarvoIds::input, newInput);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, mappedController, controllerValue), 0);
            midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
            if (delivery == Delivery::inAnEmptyCall)
            {
                emptyCall (midi);
                midi.clear();
            }
        }
        if (delivery == Delivery::withTheNextBlockAndAnEmptyCallBeforeEveryBlock)
        {
            none.clear();
            emptyCall (none);
        }

        const int n = (int) std::min ((size_t) c.block, guitar.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, guitar.data() + start, n);
        call (midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, run.outputs[(size_t) ch].begin() + (long) start);

        // The message thread runs the program change's job after the block that brought it (or after the
        // block that follows the empty call that brought it), and delivers what the job posted.
        if (b == switchBlock + 1)
        {
            p.runPendingProgramChanges();
            deliverPostedMessages();
        }
    }

    run.log = logger().lines();
    run.input = p.parameterTree.getRawParameterValue (ZarvoIds::input)->load();
    run.output = p.parameterTree.getRawParameterValue (ZarvoIds::output)->load();
    run.model = p.ampModelList.currentAmpIndex.load();
    if (const auto model = p.getCurrentSoundSettings())
        run.preset = model->currentPresetIndex.load();
    return run;
}

size_t samplesThatDiffer (const std::vector<float>& a, const std::vector<float>& b, size_t& first)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    return count + (a.size() != b.size() ? 1 : 0);
}

class EmptyCallTest : public ::testing::TestWithParam<EmptyCallCase>
{
};
} // namespace

TEST_P (EmptyCallTest, DoesWhatItCarriesAndNothingElse)
{
    const auto reference = play (GetParam(), Delivery::withTheNextBlock);
    ASSERT_EQ (reference.outputs.size(), 2u);
    EXPECT_GT (peakOf (reference.outputs[0]), 0.05f);

    for (const auto delivery : { Delivery::inAnEmptyCall, Delivery::withTheNextBlockAndAnEmptyCallBeforeEveryBlock })
    {
        SCOPED_TRACE (delivery == Delivery::inAnEmptyCall ? "changes in an empty call" : "an empty call before every block");
        const auto run = play (GetParam(), delivery);

        juce::StringArray asserted;
        for (const auto& line : run.log)
            if (line.contains ("JUCE Assertion failure"))
                asserted.add (line);
        EXPECT_EQ (asserted.size(), 0) << asserted.joinIntoString ("\n");

        ASSERT_EQ (run.outputs.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            size_t first = 0;
            const auto differing = samplesThatDiffer (run.outputs[ch], reference.outputs[ch], first);
            EXPECT_EQ (differing, 0u) << "channel " << ch << ", first at sample " << first << " of "
                                      << reference.outputs[ch].size() << ", largest difference "
                                      << largestDifference (run.outputs[ch], reference.outputs[ch]);
        }

        // All three changes applied: the knob the host set, the mapped controller's knob, model and preset.
        EXPECT_TRUE (run.log.joinIntoString ("\n").contains ("ProgramChange: " + juce::String (program)));
        EXPECT_FLOAT_EQ (run.input, reference.input);
        EXPECT_NEAR (run.input, newInput, 0.005f);
        EXPECT_FLOAT_EQ (run.output, reference.output);
        EXPECT_NEAR (run.output, (float) controllerValue / 127.0f, 0.005f);
        EXPECT_EQ (run.model, program / 10);
        EXPECT_EQ (run.preset, reference.preset);
    }
}

std::vector<EmptyCallCase> everyCase()
{
    std::vector<EmptyCallCase> cases;
    for (const auto& [rate, block] : { std::pair { 48000.0, 128 }, std::pair { 44100.0, 32 } })
        for (int moment = 0; moment < (int) std::size (momentNames); ++moment)
            cases.push_back ({ rate, block, (Moment) moment });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (HostSettings, EmptyCallTest, ::testing::ValuesIn (everyCase()), [] (const auto& info) {
    const auto& c = info.param;
    return std::to_string ((int) c.rate) + "_" + std::to_string (c.block) + "_" + momentNames[(int) c.moment];
});
