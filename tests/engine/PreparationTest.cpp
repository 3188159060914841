#include "support/AllocationCounter.h"
#include "support/HostedPlugin.h"
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

using PreparationTest = zarvo::test::ProcessorFixture;

namespace
{
struct BlockSizeCase
{
    double rate;
    int block;
    int internalBlockSize;
    bool converts;
};
} // namespace

TEST (InternalBlockSize, Table)
{
    const BlockSizeCase cases[] = {
        { 48000.0, 512, 513, false },  { 44100.0, 512, 559, true },   { 96000.0, 1024, 513, true },
        { 22050.0, 16384, 35667, true }, { 44100.0, 64000, 69661, true }, { 88200.0, 1, 2, true },
        { 192000.0, 4096, 1025, true }, { 48047.0, 4096, 4093, false }, { 48048.0, 256, 257, false }, { 48049.0, 256, 257, true },
        { 47999.0, 256, 258, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " / " + juce::String (c.block));
        EXPECT_EQ (EngineChain::computeInternalBlockSize (c.rate, c.block), c.internalBlockSize);

        ZarvoAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, c.rate, c.block);
        processor.prepareToPlay (c.rate, c.block);
        const auto& chain = processor.engineChain;
        EXPECT_EQ (chain.internalBlockSize, c.internalBlockSize);
        EXPECT_EQ (chain.convertsRate(), c.converts);
        EXPECT_DOUBLE_EQ (chain.rateRatio, c.rate / 48000.0);
        EXPECT_EQ (processor.sampleRate, (int) c.rate);
        EXPECT_EQ (processor.blockSize, c.block);
        EXPECT_EQ (chain.internalBuffer.getNumChannels(), 1);
        EXPECT_EQ (chain.internalBuffer.getNumSamples(), 64768);

        // The stages are prepared for the internal block, but never for more than the bound.
        const int stageBlock = std::min (c.internalBlockSize, EngineChain::maxStageBlockSize);
        EXPECT_EQ (chain.stageBlockSize, stageBlock);
        const auto spec = chain.getInternalSpec();
        EXPECT_EQ (spec.sampleRate, 48000.0);
        EXPECT_EQ ((int) spec.maximumBlockSize, stageBlock);
        EXPECT_EQ (spec.numChannels, 1u);
    }
}

TEST_F (PreparationTest, BeforeTheFirstPreparation)
{
    const auto& chain = processor->engineChain;
    EXPECT_EQ (chain.rateRatio, 1.0);
    EXPECT_EQ (chain.internalBlockSize, 0);
    EXPECT_EQ (chain.upConverter, nullptr);
    EXPECT_EQ (chain.downConverter, nullptr);
    EXPECT_EQ (chain.internalBuffer.getNumSamples(), 64768);
    EXPECT_EQ (processor->tunerEngine.analysisState, nullptr);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

// The stages run on bounded pieces, so a large announced block size no longer grows the internal buffer.
TEST_F (PreparationTest, InternalBufferDoesNotFollowTheAnnouncedBlockSize)
{
    prepare (44100.0, 64000);
    EXPECT_EQ (processor->engineChain.internalBlockSize, 69661);
    EXPECT_EQ (processor->engineChain.stageBlockSize, EngineChain::maxStageBlockSize);
    EXPECT_EQ (processor->engineChain.internalBuffer.getNumSamples(), 64768);
    prepare (48000.0, 512);
    EXPECT_EQ (processor->engineChain.internalBlockSize, 513);
    EXPECT_EQ (processor->engineChain.internalBuffer.getNumSamples(), 64768);
}

// A preparation starts every stage afresh, also one with the settings of the last: nothing a stage held before
// (the delay's repeats and the reverb's tail, every filter's memory, a state some fault broke) is heard after
// it, and the processor plays, sample for sample, what one prepared for the first time plays. It still asks
// for the mute that hides the restart, renews the tuner's analysis and keeps the tuner's capture.
TEST_F (PreparationTest, SameSettingsStartEveryStageAfresh)
{
    for (const auto& [rate, block] : { std::pair { 44100.0, 512 }, std::pair { 48000.0, 128 } })
    {
        SCOPED_TRACE (juce::String (rate) + " / " + juce::String (block));
        const auto makeProcessor = [rate = rate, block = block] {
            auto p = std::make_unique<ZarvoAudioProcessor>();
            for (auto* id : { ZarvoIds::dlyOn, ZarvoIds::reverbOn, ZarvoIds::chorusOn, ZarvoIds::fx })
                p->parameterTree.getParameter (id)->setValueNotifyingHost (1.0f);
            p->setPlayConfigDetails (2, 2, rate, block);
            p->prepareToPlay (rate, block);
            return p;
        };
        // Every call is followed by the background loads it asked for, so responses change at the same block
        // in both processors.
        const auto play = [block = block] (ZarvoAudioProcessor& p, const std::vector<float>& input) {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (size_t start = 0; start < input.size(); start += (size_t) block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input.data() + start, block);
                p.processBlock (buffer, midi);
                p.convolutionQueue.runWaitingCommands();
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }
            return out;
        };
        std::vector<float> tone ((size_t) block * (size_t) (rate / block));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / rate);

        auto used = makeProcessor();
        play (*used, tone);
        ASSERT_EQ (used->muteState.load(), ZarvoAudioProcessor::muteIdle);
        used->tunerEngine.fillIndex = 1234;
        const auto* tunerState = used->tunerEngine.analysisState.get();
        const auto latency = used->getLatencySamples();

        used->prepareToPlay (rate, block);
        EXPECT_EQ (used->muteState.load(), ZarvoAudioProcessor::muteRequested);
        EXPECT_EQ (used->getLatencySamples(), latency);
        EXPECT_NE (used->tunerEngine.analysisState.get(), tunerState);
        EXPECT_NE (used->tunerEngine.analysisState, nullptr);
        EXPECT_EQ (used->tunerEngine.fillIndex, 1234);

        auto fresh = makeProcessor();
        const auto afterReset = play (*used, tone);
        const auto first = play (*fresh, tone);
        EXPECT_GT (zarvo::test::peakOf (first), 0.1f);
        EXPECT_EQ (zarvo::test::largestDifference (afterReset, first), 0.0f);
    }
}

// Hosts can switch the input bus off, though this processor never offers such a layout itself.
TEST (PreparationWithoutInput, PostponesTheFullPreparation)
{
    struct AnyLayoutProcessor : ZarvoAudioProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } processor;

    ASSERT_TRUE (processor.getBus (true, 0)->enable (false));
    ASSERT_EQ (processor.getTotalNumInputChannels(), 0);
    processor.muteState.store (ZarvoAudioProcessor::muteIdle);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.muteState.load(), ZarvoAudioProcessor::muteRequested);
    EXPECT_NE (processor.tunerEngine.analysisState, nullptr);
    EXPECT_EQ (processor.sampleRate, 0);
    EXPECT_EQ (processor.blockSize, 0);
    EXPECT_EQ (processor.engineChain.upConverter, nullptr);
    EXPECT_EQ (processor.engineChain.internalBlockSize, 0);

    ASSERT_TRUE (processor.getBus (true, 0)->enable (true));
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.sampleRate, 44100);
    EXPECT_NE (processor.engineChain.upConverter, nullptr);
    EXPECT_EQ (processor.engineChain.internalBlockSize, 559);
}

// The reported latency is the converters' look-ahead: nothing where no rate is converted, half of each
// filter otherwise (the down-converter's half counted in host samples).
TEST_F (PreparationTest, ReportedLatencyTable)
{
    const struct { double rate; int latency; } cases[] = {
        { 48000.0, 0 }, { 48047.0, 0 }, { 44100.0, 48 + 52 }, { 88200.0, 92 + 89 },
        { 96000.0, 96 + 96 }, { 192000.0, 192 + 192 }, { 22050.0, 48 + 50 },
    };
    for (const auto& c : cases)
    {
        processor = std::make_unique<ZarvoAudioProcessor>();
        prepare (c.rate, 512);
        EXPECT_EQ (processor->engineChain.conversionLatency, c.latency) << c.rate;
        // The 48 kHz stages' own delay (the amplifier's oversampling filters) comes on top, in host samples.
        const double stages = processor->engineChain.getStageLatency();
        EXPECT_GT (stages, 0.0) << c.rate;
        EXPECT_EQ (processor->getLatencySamples(), c.latency + juce::roundToInt (stages * c.rate / 48000.0)) << c.rate;
    }
}

// What a preparation allocates does not follow the announced block size or the rate ratio: a validator that
// prepares with a maximum of 8192 samples, at any rate down to 1234.5678 Hz, gets the same bounded stages.
// Counted by the allocation hook on the preparing thread: every stage allocates there (the convolutions
// build their engines for the new size during preparation); the loads the constructor asked for are run first.
// The loader thread may still take a load or two that preparation asks for (a few hundred kilobytes of
// decoding not counted here), which the margin between the two announced sizes allows for.
TEST (PreparationMemory, BoundedWhateverTheAnnouncedBlockSizeAndRate)
{
    if (! zarvo::test::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    constexpr long long megabyte = 1024 * 1024;
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 1234.5678 })
    {
        SCOPED_TRACE (rate);
        long long bytes[2] {};
        for (const int block : { 4096, 8192 })
        {
            ZarvoAudioProcessor processor;
            processor.setPlayConfigDetails (2, 2, rate, block);
            processor.convolutionQueue.runWaitingCommands();
            const zarvo::test::ScopedAllocationCount counting;
            processor.prepareToPlay (rate, block);
            bytes[block == 8192] = zarvo::test::AllocationCounter::bytesAllocated();
        }
        // Before the bound, a maximum of 8192 at 48000 Hz allocated about 240 MB, at 1234.5678 Hz 7.6 GB. Now the
        // amplifier node's 16 MiB work area is most of it, and only the host-rate output queue follows the
        // announced size.
        EXPECT_LT (bytes[1], 40 * megabyte);
        EXPECT_LT (std::abs (bytes[1] - bytes[0]), megabyte);
    }
}
