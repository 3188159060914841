// A VST3 host may call process with no samples at all: to hand over parameter changes and MIDI while no audio
// runs, or among calls of changing sizes (the VST3 SDK's validator starts its variable-block-size test with
// one). Such a call applies what it carries and touches nothing else. Through the built bundle: a call of 0
// samples carrying a host's parameter change, a mapped controller and a program change, between ordinary
// blocks, with the reverb on and while a switch fades, logs no framework assertion and plays what a run plays in
// which the same changes come with the next ordinary block instead (to the rounding in which two instances of
// the plug-in differ; the processor's own test, EmptyCallTest, compares sample for sample).

#include "support/HostedPlugin.h"
#include "support/TestEnvironment.h"

#include "ReferenceGuitar.h"
#include "engine/state/PluginStateDocument.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace zarvo::test;

// What is under way when the empty call comes.
enum class Moment
{
    reverbPlaying,       // the reverb on for a while
    reverbSwitchingIn,   // the reverb switched on by the block before: its cross-fade and swell under way
    cabinetSwitchingOut  // the reverb on, the cabinet switched off by the block before: its cross-fade under way
};

struct EmptyCallCase
{
    double rate;
    int block;
    Moment moment;
};

std::string caseName (const ::testing::TestParamInfo<EmptyCallCase>& info)
{
    static const char* const moments[] = { "reverb_playing", "reverb_switching_in", "cabinet_switching_out" };
    return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block) + "_"
           + moments[(int) info.param.moment];
}

void PrintTo (const EmptyCallCase& c, std::ostream* os)
{
    static const char* const moments[] = { "reverb playing", "reverb switching in", "cabinet switching out" };
    *os << c.rate << " Hz, " << c.block << " samples, " << moments[(int) c.moment];
}

// The controller the user mapped (to the output knob), and the changes the host hands over.
constexpr int mappedController = 7;
constexpr int controllerValue = 100;
constexpr float newReverbMix = 0.9f;

int countLinesStartingWith (const juce::String& text, const juce::String& prefix)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (text))
        count += line.startsWith (prefix) ? 1 : 0;
    return count;
}

// A fresh instance with the controller mapped and the reverb where the case starts it, settled.
std::unique_ptr<HostedPlugin> loadInstance (const EmptyCallCase& c)
{
    auto host = std::make_unique<HostedPlugin> (c.rate, c.block);
    if (! host->isLoaded())
        return host;

    auto document = host->pluginDocument();
    auto* settings = document != nullptr ? document->getChildByName (PluginStateDocument::userMidiSettingsTag) : nullptr;
    if (settings == nullptr)
        return {};
    auto* mapping = settings->createNewChildElement (PluginStateDocument::midiMappingTag);
    mapping->setAttribute ("ccNr", mappedController);
    mapping->setAttribute ("chNr", 0);
    mapping->setAttribute ("parameterName", ZarvoIds::output);
    setParameterValue (*document, ZarvoIds::reverbOn, c.moment == Moment::reverbSwitchingIn ? 0.0f : 1.0f);
    setParameterValue (*document, ZarvoIds::cabOn, 1.0f);
    host->setPluginDocument (*document);
    settle (host->plugin(), c.block);
    return host;
}

class HostEmptyCallTest : public ::testing::TestWithParam<EmptyCallCase>
{
protected:
    struct Run
    {
        Signals outputs;
        juce::String standardError;
        std::unique_ptr<juce::XmlElement> document;
    };

    // Plays 0.6 s of the guitar; the case's switch is thrown with the block at 0.2 s, and the changes come
    // after that block: in a call of 0 samples of their own, or with the next block.
    static Run play (bool inEmptyCall, const juce::String& programChangeLine, int program)
    {
        const auto c = GetParam();
        Run run;
        const auto host = loadInstance (c);
        if (host == nullptr || ! host->isLoaded())
        {
            ADD_FAILURE() << "the bundle did not load: " << (host != nullptr ? host->error : juce::String());
            return run;
        }
        auto& plugin = host->plugin();
        auto* reverbMix = parameterNamed (plugin, "Reverb Mix");
        // The switch thrown: none while the reverb plays on.
        auto* thrown = c.moment == Moment::reverbPlaying ? nullptr
                                                         : parameterNamed (plugin, c.moment == Moment::cabinetSwitchingOut ? "Cab Sim On" : "Reverb On");
        if (reverbMix == nullptr || (thrown == nullptr && c.moment != Moment::reverbPlaying))
        {
            ADD_FAILURE() << "parameters not found";
            return run;
        }

        auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, c.rate);
        guitar.resize ((size_t) (c.rate * 0.6));
        const int switchBlock = (int) (c.rate * 0.2) / c.block;

        run.outputs.assign (2, std::vector<float> (guitar.size()));
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        StandardErrorCapture standardError;
        for (int b = 0; (size_t) b * (size_t) c.block < guitar.size(); ++b)
        {
            const auto start = (size_t) b * (size_t) c.block;
            midi.clear();
            if (b == switchBlock && thrown != nullptr)
                thrown->setValueNotifyingHost (c.moment == Moment::reverbSwitchingIn ? 1.0f : 0.0f);
            if (b == switchBlock + 1)
            {
                reverbMix->setValueNotifyingHost (newReverbMix);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, mappedController, controllerValue), 0);
                midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
                if (inEmptyCall)
                {
                    // As a validator or a host calls: the buffers are there, the count of samples is 0.
                    buffer.setSize (2, 0, false, false, true);
                    plugin.processBlock (buffer, midi);
                    midi.clear();
                }
            }

            const int n = (int) std::min ((size_t) c.block, guitar.size() - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, guitar.data() + start, n);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, run.outputs[(size_t) ch].begin() + (long) start);
        }

        // The program change's job runs on the plug-in's own message thread.
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (! standardError.textSoFar().contains (programChangeLine) && juce::Time::getMillisecondCounter() < end)
            pumpMessages (10);
        run.standardError = standardError.stop();
        run.document = host->pluginDocument();
        return run;
    }
};
} // namespace

// The program change here is one the processor takes in and only reports (no model has its number): its job
// runs on the plug-in's own message thread at a moment of that thread's choosing, and one that chose a model
// would make two runs differ by where that moment fell. The next test has one choose a model and preset through
// the bundle, and the processor's own test compares such a change sample for sample, its job run at one moment.
TEST_P (HostEmptyCallTest, PlaysAsIfTheChangesCameWithTheNextBlock)
{
    constexpr int program = 99;
    const juce::String line = "ProgramChange: " + juce::String (program);
    const auto withNextBlock = play (false, line, program);
    const auto inEmptyCall = play (true, line, program);
    ASSERT_EQ (withNextBlock.outputs.size(), 2u);
    ASSERT_EQ (inEmptyCall.outputs.size(), 2u);
    ASSERT_NE (inEmptyCall.document, nullptr);
    ASSERT_NE (withNextBlock.document, nullptr);

    const auto asserted = StandardErrorCapture::assertionLines (inEmptyCall.standardError);
    EXPECT_EQ (asserted.size(), 0) << asserted.joinIntoString ("\n");

    // Two instances agree to the rounding of their convolutions, whose background loads end at moments that
    // differ from instance to instance (a few 1e-7 here); a change one block early or late, or a stage moved
    // on, differs by orders of magnitude more. The processor's own test compares sample for sample.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_LT (largestDifference (inEmptyCall.outputs[ch], withNextBlock.outputs[ch]), 1.0e-5f) << "channel " << ch;
        EXPECT_GT (peakOf (inEmptyCall.outputs[ch]), 0.05f) << "channel " << ch;
    }

    // Both changes were applied, and reached the state as they do with a block.
    EXPECT_EQ (countLinesStartingWith (inEmptyCall.standardError, line), 1);
    EXPECT_FLOAT_EQ (parameterValue (*inEmptyCall.document, ZarvoIds::reverbMix), newReverbMix);
    EXPECT_NEAR (parameterValue (*inEmptyCall.document, ZarvoIds::output), (float) controllerValue / 127.0f, 0.005f);
    for (const auto* id : { ZarvoIds::reverbMix, ZarvoIds::output })
        EXPECT_EQ (parameterValue (*inEmptyCall.document, id), parameterValue (*withNextBlock.document, id)) << id;
}

INSTANTIATE_TEST_SUITE_P (HostSettings, HostEmptyCallTest,
                          ::testing::Values (EmptyCallCase { 48000.0, 128, Moment::reverbPlaying },
                                             EmptyCallCase { 48000.0, 128, Moment::reverbSwitchingIn },
                                             EmptyCallCase { 48000.0, 128, Moment::cabinetSwitchingOut },
                                             EmptyCallCase { 44100.0, 32, Moment::reverbPlaying },
                                             EmptyCallCase { 44100.0, 32, Moment::reverbSwitchingIn },
                                             EmptyCallCase { 44100.0, 32, Moment::cabinetSwitchingOut }),
                          caseName);

// Through the bundle, an empty call alone chooses model and preset by program change, and takes the host's
// parameter change and the mapped controller, with nothing played before or after it.
TEST (HostEmptyCallBasicsTest, AnEmptyCallAloneAppliesAParameterAControllerAndAProgramChange)
{
    const auto host = loadInstance ({ 48000.0, 128, Moment::reverbPlaying });
    ASSERT_NE (host, nullptr);
    ASSERT_TRUE (host->isLoaded()) << host->error;
    auto& plugin = host->plugin();
    auto* input = parameterNamed (plugin, "Input");
    ASSERT_NE (input, nullptr);

    StandardErrorCapture standardError;
    // A preset leaves the input and output knobs alone, so both changes outlast the program change's preset.
    input->setValueNotifyingHost (0.62f);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.setSize (2, 0, false, false, true);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, mappedController, controllerValue), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 23), 0);
    plugin.processBlock (buffer, midi);

    // The job runs on the plug-in's own message thread: the third model and its fourth preset.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (host->pluginDocument()->getIntAttribute ("AmpNr") != 2 && juce::Time::getMillisecondCounter() < end)
        pumpMessages (10);
    const auto document = host->pluginDocument();
    EXPECT_EQ (document->getIntAttribute ("AmpNr"), 2);
    EXPECT_EQ (document->getIntAttribute ("presetNr"), 3);
    EXPECT_NEAR (parameterValue (*document, ZarvoIds::input), 0.62f, 0.005f);
    EXPECT_NEAR (parameterValue (*document, ZarvoIds::output), (float) controllerValue / 127.0f, 0.005f);

    const auto text = standardError.stop();
    EXPECT_EQ (countLinesStartingWith (text, "ProgramChange: 23"), 1);
    const auto asserted = StandardErrorCapture::assertionLines (text);
    EXPECT_EQ (asserted.size(), 0) << asserted.joinIntoString ("\n");
}

// The calls of the VST3 SDK validator's variable-block-size test, made through the bundle: the first of no
// samples, then sizes below the announced maximum, with the reverb on. No framework assertion, finite output.
TEST (HostEmptyCallBasicsTest, CallsOfChangingSizesStartingWithNoSamplesLogNoAssertion)
{
    constexpr int maximum = 1024;
    const auto host = loadInstance ({ 44100.0, maximum, Moment::reverbPlaying });
    ASSERT_NE (host, nullptr);
    ASSERT_TRUE (host->isLoaded()) << host->error;

    juce::AudioBuffer<float> buffer (2, maximum);
    juce::MidiBuffer midi;
    juce::Random sizes (41);
    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, 44100.0);
    size_t position = 0;
    size_t nonFinite = 0;
    StandardErrorCapture standardError;
    for (int call = 0; call < 200; ++call)
    {
        const int n = call == 0 || call % 10 == 5 ? 0 : sizes.nextInt (maximum);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, guitar[(position + (size_t) i) % guitar.size()]);
        position += (size_t) n;
        midi.clear();
        host->plugin().processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
    }
    EXPECT_EQ (nonFinite, 0u);
    const auto asserted = StandardErrorCapture::assertionLines (standardError.stop());
    EXPECT_EQ (asserted.size(), 0) << asserted.joinIntoString ("\n");
}
