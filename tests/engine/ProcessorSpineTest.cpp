#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

using ProcessorSpineTest = zarvo::test::ProcessorFixture;
using juce::AudioChannelSet;

TEST_F (ProcessorSpineTest, IdentityAndSmallOverrides)
{
    EXPECT_EQ (processor->getName(), "Zarvo - Tarnu");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isNotEmpty());
}

TEST_F (ProcessorSpineTest, PluginBusesAreStereoByDefault)
{
    EXPECT_EQ (processor->getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (processor->getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorSpineTest, BusLayoutTable)
{
    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    const auto off = AudioChannelSet::disabled();
    const struct { AudioChannelSet in, out; bool supported; } cases[] = {
        { stereo, stereo, true },  { mono, stereo, true },   { mono, mono, true },
        { stereo, mono, false },   { off, stereo, false },   { stereo, off, false },
        { off, off, false },       { AudioChannelSet::quadraphonic(), stereo, false },
        { stereo, AudioChannelSet::createLCR(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorSpineTest, StartBannerWrittenOncePerProcessor)
{
    const auto banner = ZarvoAudioProcessor::getStartBanner();
    EXPECT_TRUE (banner.startsWith ("Zarvo - Tarnu: 2.0.0 - "));
    const auto dateAndTime = banner.fromFirstOccurrenceOf ("2.0.0 - ", false, false);
    // The build date in the compiler's form ("Dec 14 2026", the day padded with a blank). Not compared with this
    // file's own date: the two are compiled apart, and a build cache may keep either from an earlier day.
    const auto date = dateAndTime.upToFirstOccurrenceOf (" - ", false, false);
    ASSERT_EQ (date.length(), 11) << date;
    EXPECT_TRUE (juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
                     .contains (date.substring (0, 3))) << date;
    EXPECT_TRUE (date.substring (3, 6).trimStart().containsOnly ("0123456789") && date[6] == ' ') << date;
    EXPECT_TRUE (date.substring (7).containsOnly ("0123456789")) << date;
    const auto time = dateAndTime.fromFirstOccurrenceOf (" - ", false, false);
    EXPECT_EQ (time.length(), 8);
    EXPECT_TRUE (time.containsOnly ("0123456789:"));

    zarvo::test::logger().clear();
    auto second = std::make_unique<ZarvoAudioProcessor>();
    EXPECT_TRUE (zarvo::test::logger().lines().contains (banner));
    EXPECT_EQ (zarvo::test::logger().countStartingWith ("Zarvo - Tarnu: "), 1);
}

TEST_F (ProcessorSpineTest, InstanceCounterFollowsLifetimes)
{
    const int before = ZarvoAudioProcessor::instanceCount.load();
    {
        ZarvoAudioProcessor other;
        EXPECT_EQ (ZarvoAudioProcessor::instanceCount.load(), before + 1);
    }
    EXPECT_EQ (ZarvoAudioProcessor::instanceCount.load(), before);
}

namespace
{
struct MuteCase
{
    double rate;
    int block;
    int silentSamples; // (int) (rate * 0.2f)
};
} // namespace

class OutputMuteTest : public zarvo::test::ProcessorFixture, public ::testing::WithParamInterface<MuteCase>
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // A new processor starts on the first model's preset, which may switch the reverb on: the level is
        // measured with the effects off.
        setParameter (ZarvoIds::fx, 0.0f);
    }
};

// After preparation: 200 ms of silence from the first sample (nothing was playing, so nothing fades out),
// then a linear fade-in of 10 ms from 0 starting where the silence ends, across blocks where it must, then
// full level. The output is compared with a second processor whose mutes were ended right after preparation:
// the chain is the same, so every sample differs only by the mute.
TEST_P (OutputMuteTest, SilencesTwoHundredMillisecondsThenFadesIn)
{
    const auto c = GetParam();
    prepare (c.rate, c.block);
    ASSERT_LT (processor->getLatencySamples() + 1000, c.silentSamples);
    for (auto* node : processor->engineChain.nodes)
        if (auto* amp = dynamic_cast<AmpProcessor*> (node->getProcessor()))
            amp->muteState.store (0); // only the processor's own mute is under test

    const int fadeIn = juce::roundToInt (c.rate * MuteSequence::fadeInSeconds);
    const int blocks = (c.silentSamples + fadeIn) / c.block + 3;
    std::vector<float> input ((size_t) (blocks * c.block));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / c.rate);
    const auto out = run (input, c.block);

    auto unmuted = std::make_unique<ZarvoAudioProcessor>();
    unmuted->setPlayConfigDetails (2, 2, c.rate, c.block);
    unmuted->prepareToPlay (c.rate, c.block);
    endMutes (*unmuted);
    std::swap (processor, unmuted);
    setParameter (ZarvoIds::fx, 0.0f);
    const auto reference = run (input, c.block);
    std::swap (processor, unmuted);

    int audible = 0;
    for (int i = 0; i < (int) out.size(); ++i)
    {
        float gain = 1.0f;
        if (i < c.silentSamples)
            gain = 0.0f;
        else if (i < c.silentSamples + fadeIn)
            gain = (float) (i - c.silentSamples) / (float) fadeIn;
        ASSERT_NEAR (out[(size_t) i], reference[(size_t) i] * gain, 1.0e-6f) << "sample " << i;
        audible += (i < c.silentSamples && std::abs (reference[(size_t) i]) > 1.0e-3f) ? 1 : 0;
    }
    EXPECT_GT (audible, c.silentSamples / 4); // the silenced stretch had sound to silence
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputMuteTest,
                          ::testing::Values (MuteCase { 48000.0, 512, 9600 }, MuteCase { 44100.0, 512, 8820 },
                                             MuteCase { 88200.0, 100, 17640 }, MuteCase { 96000.0, 333, 19200 },
                                             MuteCase { 192000.0, 4096, 38400 }, MuteCase { 44101.0, 64, 8820 }));

TEST_F (ProcessorSpineTest, BlockBeforePreparationFadesIn)
{
    const std::vector<float> input (64, 1.0f);
    const auto first = run (input, 64);
    EXPECT_FLOAT_EQ (first[0], 0.0f);
    EXPECT_FLOAT_EQ (first[32], 0.5f);
    const auto second = run (input, 64);
    EXPECT_FLOAT_EQ (second[0], 1.0f);
}

// A block of no samples leaves the mute where it is: a request stays pending, and the silence and the fade-in
// are left to the samples that come (skipping the fade-in would let the next block in at full level).
TEST_F (ProcessorSpineTest, EmptyBlockLeavesTheMuteToTheSamplesThatCome)
{
    prepare (48000.0, 512);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteRequested);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteRequested);

    run (std::vector<float> (512, 0.0f), 512);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteMuting);
    EXPECT_EQ (processor->muteSamplesLeft.load(), 9600 - 512);

    processor->muteSamplesLeft.store (0);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteMuting);

    const auto faded = run (std::vector<float> (480, 0.0f), 480);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteIdle);
    EXPECT_EQ (faded.size(), 480u);
}

TEST_F (ProcessorSpineTest, PreparationRequestsMuteEvenWhenUnchanged)
{
    prepare (48000.0, 256);
    run (std::vector<float> (48000, 0.1f), 256);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteIdle);
    prepare (48000.0, 256);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteRequested);
}

// The chosen input channel ends up in both outputs. With one input channel (the standalone's mono bus)
// the right-input switch must not pick the empty second channel.
TEST_F (ProcessorSpineTest, InputChannelChoiceReachesBothOutputs)
{
    const struct { int inputs; bool right; float expectedLeft; } cases[] = {
        { 2, false, 0.1f }, { 2, true, 0.2f }, { 1, false, 0.1f }, { 1, true, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputs) + (c.right ? " right" : " left"));
        processor = std::make_unique<ZarvoAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.inputs == 1 ? AudioChannelSet::mono() : AudioChannelSet::stereo());
        layout.outputBuses.add (AudioChannelSet::stereo());
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, 64);
        setParameter (ZarvoIds::leftRightInputSwitch, c.right ? 1.0f : 0.0f);
        setParameter (ZarvoIds::fx, 0.0f); // the first preset's reverb would blur the levels
        endMutes (*processor);

        // The same processor fed the expected channel on both inputs gives the expected output.
        auto reference = std::make_unique<ZarvoAudioProcessor>();
        reference->prepareToPlay (48000.0, 64);
        if (auto* fx = reference->parameterTree.getParameter (ZarvoIds::fx))
            fx->setValueNotifyingHost (0.0f);
        endMutes (*reference);

        juce::AudioBuffer<float> buffer (2, 64), expected (2, 64);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            const float sign = block % 2 == 0 ? 1.0f : -1.0f;
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.1f * sign, 64);
            if (c.inputs == 2)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.2f * sign, 64);
            processor->processBlock (buffer, midi);

            juce::FloatVectorOperations::fill (expected.getWritePointer (0), c.expectedLeft * sign, 64);
            juce::FloatVectorOperations::fill (expected.getWritePointer (1), c.expectedLeft * sign, 64);
            reference->processBlock (expected, midi);

            for (int i = 0; i < 64; ++i)
            {
                ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i)) << block << " " << i;
                ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << block << " " << i;
            }
        }
        EXPECT_GT (buffer.getMagnitude (0, 0, 64), 1.0e-4f);
    }
}
