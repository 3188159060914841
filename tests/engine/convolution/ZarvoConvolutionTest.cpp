#include "engine/convolution/ZarvoConvolution.h"

#include "support/AllocationCounter.h"
#include "support/TestEnvironment.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zarvo::test;

namespace
{
const juce::dsp::ProcessSpec spec48k { 48000.0, 512, 1 };

// A normalised single impulse has the framework's normalisation gain.
constexpr float normalisedImpulse = 0.125f;

class ZarvoConvolutionTest : public ::testing::Test
{
protected:
    // Holds the WAV bytes alive for as long as the convolution may read them.
    const juce::MemoryBlock& wav (int length, int delay)
    {
        stored.push_back (std::make_unique<juce::MemoryBlock> (makeWav (delta (length, delay), 48000.0, 24)));
        return *stored.back();
    }

    void setMemory (ZarvoConvolution& c, const juce::MemoryBlock& bytes)
    {
        c.setPendingChange (bytes.getData(), (int) bytes.getSize());
    }

    // The output for a unit impulse, one block.
    static std::vector<float> impulseOut (ZarvoConvolution& c, int length = 512)
    {
        juce::AudioBuffer<float> buffer (1, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        c.process (juce::dsp::AudioBlock<float> (buffer));
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    // Lets queued loads finish: preparation runs everything waiting on the queue, then builds the engine.
    static void settle (ZarvoConvolution& c) { c.prepare (spec48k); }

    ConvolutionLoader queue;
    std::vector<std::unique_ptr<juce::MemoryBlock>> stored;
};
} // namespace

TEST_F (ZarvoConvolutionTest, PreparationLoadsThePendingResponseBeforeTheFirstBlock)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 5));
    EXPECT_TRUE (c.hasPendingChange());
    EXPECT_FALSE (c.initialLoadDone.load());

    c.prepare (spec48k);
    EXPECT_FALSE (c.hasPendingChange());
    EXPECT_TRUE (c.initialLoadDone.load());
    EXPECT_EQ (c.getCurrentIRSize(), 16);

    const auto out = impulseOut (c);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (out[(size_t) i], i == 5 ? normalisedImpulse : 0.0f, 1e-6f) << i;
}

TEST_F (ZarvoConvolutionTest, TwoPendingChangesBeforeABlockApplyOnlyTheSecond)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 0));
    c.prepare (spec48k);
    ASSERT_EQ (c.getCurrentIRSize(), 16);

    // A second change that is taken and dropped shows that the first one never reached the convolution.
    setMemory (c, wav (40, 0));
    c.setPendingChange (nullptr, 0);
    impulseOut (c);
    EXPECT_FALSE (c.hasPendingChange());
    settle (c);
    EXPECT_EQ (c.getCurrentIRSize(), 16);

    setMemory (c, wav (40, 0));
    setMemory (c, wav (24, 3));
    impulseOut (c);
    settle (c);
    EXPECT_EQ (c.getCurrentIRSize(), 24);
    EXPECT_NEAR (impulseOut (c)[3], normalisedImpulse, 1e-6f);
}

TEST_F (ZarvoConvolutionTest, AChangeWaitsUntilTheNextProcessingCall)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 0));
    c.prepare (spec48k);

    setMemory (c, wav (64, 0));
    juce::Thread::sleep (30); // the loader thread has time to run anything queued
    EXPECT_TRUE (c.hasPendingChange());
    EXPECT_EQ (c.getCurrentIRSize(), 16);
}

TEST_F (ZarvoConvolutionTest, AMissingFileLeavesTheResponse)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 0));
    c.prepare (spec48k);

    const juce::File missing = testHome().getChildFile ("no-such-file.wav");
    EXPECT_FALSE (c.loadImpulseResponseFile (missing));
    EXPECT_FALSE (c.loadImpulseResponseFile (testHome()));
    EXPECT_FALSE (c.hasPendingChange());
    impulseOut (c);
    settle (c);
    EXPECT_EQ (c.getCurrentIRSize(), 16);
}

TEST_F (ZarvoConvolutionTest, AFileThatOpensIsLoadedAtTheNextBlock)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 0));
    c.prepare (spec48k);

    const auto file = writeTempFile (makeWav (delta (30, 2), 48000.0, 16), "conv-file.wav");
    ASSERT_TRUE (c.loadImpulseResponseFile (file));
    impulseOut (c);
    settle (c);
    EXPECT_EQ (c.getCurrentIRSize(), 30);
}

TEST_F (ZarvoConvolutionTest, AResponseAt44100IsConvertedToThePlayingRate)
{
    ZarvoConvolution c (&queue);
    juce::AudioBuffer<float> response (1, 441);
    response.clear();
    response.setSample (0, 0, 1.0f);
    c.setPendingResponse (std::move (response), 44100.0, {});
    c.prepare (spec48k);
    EXPECT_EQ (c.getCurrentIRSize(), 480);
}

TEST_F (ZarvoConvolutionTest, ANullOrEmptyChangeIsDroppedWithoutLoading)
{
    ZarvoConvolution c (&queue);
    setMemory (c, wav (20, 0));
    c.prepare (spec48k);

    const auto& bytes = wav (50, 0);
    c.setPendingChange (bytes.getData(), 0);
    impulseOut (c);
    c.setPendingChange (nullptr, 100);
    impulseOut (c);
    settle (c);
    EXPECT_EQ (c.getCurrentIRSize(), 20);
}

// The audio thread's side of the hand-over neither allocates nor frees, whatever kind of change it applies.
TEST_F (ZarvoConvolutionTest, ApplyingAChangeOnTheAudioThreadNeitherAllocatesNorFrees)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    ZarvoConvolution c (&queue);
    setMemory (c, wav (16, 0));
    c.prepare (spec48k);

    const auto file = writeTempFile (makeWav (delta (30, 2), 48000.0, 16), "conv-alloc.wav");
    juce::AudioBuffer<float> block (1, 512);
    block.clear();

    for (int kind = 0; kind < 3; ++kind)
    {
        if (kind == 0)
            setMemory (c, wav (64, 1));
        else if (kind == 1)
            c.setPendingResponse (juce::AudioBuffer<float> (1, 300), 48000.0, {});
        else
            ASSERT_TRUE (c.loadImpulseResponseFile (file));

        long allocations = 0, frees = 0;
        for (int i = 0; i < 20; ++i)
        {
            AllocationCounter::arm();
            c.process (juce::dsp::AudioBlock<float> (block));
            AllocationCounter::disarm();
            allocations += AllocationCounter::allocations();
            frees += AllocationCounter::frees();
            juce::Thread::sleep (2);
        }
        EXPECT_EQ (allocations, 0) << "kind " << kind;
        EXPECT_EQ (frees, 0) << "kind " << kind;
    }
}

TEST_F (ZarvoConvolutionTest, WithoutAQueueTheConvolutionUsesItsOwn)
{
    ZarvoConvolution c (nullptr);
    setMemory (c, wav (12, 4));
    c.prepare (spec48k);
    EXPECT_EQ (c.getCurrentIRSize(), 12);
    EXPECT_NEAR (impulseOut (c)[4], normalisedImpulse, 1e-6f);
}

// The convolution swaps a new response in whenever its loader thread has built it, and crossfades to it over
// 50 ms. A response read with setPendingWavResponse tells when that is over, even when it is as long as the
// one it replaces: from then on it alone is heard.
TEST_F (ZarvoConvolutionTest, CrossThreadATrackedResponseIsInPlaceOnceItAloneIsHeard)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };
    ZarvoConvolution c (&queue);
    const auto& first = wav (64, 3);
    const auto& second = wav (64, 40);
    ASSERT_TRUE (c.setPendingWavResponse (first.getData(), (int) first.getSize()));
    c.prepare (spec);
    EXPECT_TRUE (c.isResponseInPlace());
    EXPECT_NEAR (impulseOut (c, 64)[3], normalisedImpulse, 1e-6f);

    ASSERT_TRUE (c.setPendingWavResponse (second.getData(), (int) second.getSize()));
    int blocks = 0;
    for (; blocks < 5000 && (blocks == 0 || ! c.isResponseInPlace()); ++blocks)
    {
        impulseOut (c, 64);
        if (! c.isResponseInPlace())
            juce::Thread::sleep (1); // the loader thread builds the response meanwhile
    }
    ASSERT_TRUE (c.isResponseInPlace());
    EXPECT_GE (blocks * 64, 2400) << "in place before the crossfade could have ended";

    const auto out = impulseOut (c, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[(size_t) i], i == 40 ? normalisedImpulse : 0.0f, 1e-6f) << i;

    // Bytes that are no WAV file change nothing.
    const char garbage[] = "RIFF....WAVEnothing";
    EXPECT_FALSE (c.setPendingWavResponse (garbage, (int) sizeof (garbage)));
    EXPECT_FALSE (c.hasPendingChange());
}

// Every kind of change is followed until its response alone is heard (bytes in memory, a file, a response
// already read); a change that is dropped without loading leaves the response in place.
TEST_F (ZarvoConvolutionTest, CrossThreadEveryKindOfChangeIsInPlaceOnceItAloneIsHeard)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };
    ZarvoConvolution c (&queue);
    setMemory (c, wav (64, 3));
    c.prepare (spec);
    EXPECT_TRUE (c.isResponseInPlace());

    const auto file = writeTempFile (makeWav (delta (64, 20), 48000.0, 24), "conv-tracked.wav");
    juce::AudioBuffer<float> read (1, 64);
    read.clear();
    read.setSample (0, 30, 1.0f);
    const struct
    {
        const char* what;
        std::function<void()> change;
        int delay;
    } changes[] = {
        { "bytes in memory", [&] { setMemory (c, wav (64, 10)); }, 10 },
        { "a file", [&] { ASSERT_TRUE (c.loadImpulseResponseFile (file)); }, 20 },
        { "a response already read", [&] { c.setPendingResponse (std::move (read), 48000.0, file); }, 30 },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.change();
        EXPECT_FALSE (c.isResponseInPlace());
        int blocks = 0;
        for (; blocks < 5000 && ! c.isResponseInPlace(); ++blocks)
        {
            impulseOut (c, 64);
            if (! c.isResponseInPlace())
                juce::Thread::sleep (1);
        }
        ASSERT_TRUE (c.isResponseInPlace());
        EXPECT_GE (blocks * 64, 2400) << "in place before the crossfade could have ended";
        const auto out = impulseOut (c, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (out[(size_t) i], i == change.delay ? normalisedImpulse : 0.0f, 1e-6f) << i;
    }

    c.setPendingChange (nullptr, 0);
    EXPECT_FALSE (c.isResponseInPlace());
    impulseOut (c, 64);
    EXPECT_TRUE (c.isResponseInPlace());
}
