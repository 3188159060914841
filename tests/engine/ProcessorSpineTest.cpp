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
    EXPECT_EQ (dateAndTime.upToFirstOccurrenceOf (" - ", false, false), juce::String (__DATE__));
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

// After preparation: 200 ms of silence (whole blocks, then the head of the block in which it ends, whose
// rest passes at full level), then one block faded in linearly from 0, then full level. Away from 48 kHz
// the level passes the converters, whose constant delay and start-up ringing end long before the mute
// does, so a steady input still shows every silenced sample and the exact ramp at the output.
TEST_P (OutputMuteTest, SilencesTwoHundredMillisecondsThenFadesIn)
{
    const auto c = GetParam();
    prepare (c.rate, c.block);
    ASSERT_LT (processor->getLatencySamples() + 1000, c.silentSamples);

    const float level = 0.25f;
    const int blocks = c.silentSamples / c.block + 3;
    const std::vector<float> input ((size_t) (blocks * c.block), level);
    const auto out = run (input, c.block);

    const int endBlock = c.silentSamples / c.block;
    const int fadeStart = (endBlock + 1) * c.block;
    for (int i = 0; i < (int) out.size(); ++i)
    {
        float expected = level;
        if (i < c.silentSamples)
            expected = 0.0f;
        else if (i >= fadeStart && i < fadeStart + c.block)
            expected = level * (float) (i - fadeStart) / (float) c.block;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-6f) << "sample " << i;
    }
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

TEST_F (ProcessorSpineTest, EmptyBlockAdvancesMuteState)
{
    prepare (48000.0, 512);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteRequested);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteMuting);
    EXPECT_EQ (processor->muteSamplesLeft.load(), 9600);

    processor->muteSamplesLeft.store (0);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->muteState.load(), ZarvoAudioProcessor::muteIdle);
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
        processor->muteState.store (ZarvoAudioProcessor::muteIdle);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.1f, 64);
        if (c.inputs == 2)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.2f, 64);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 10), c.expectedLeft);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 10), c.expectedLeft);
    }
}
