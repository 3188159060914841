#include "engine/cabinet/CabinetFixture.h"
#include "support/StalledFileSystem.h"

#include "engine/convolution/DetachedReads.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zarvo::test;

namespace
{
using Slot = CabMicSettingsModel::CabIdentifier;

double millisecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

juce::String makeFifo (const juce::String& name)
{
    const auto fifo = testHome().getChildFile (name);
    fifo.deleteFile();
    return ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0 ? fifo.getFullPathName() : juce::String();
}

// After five seconds, unless it is gone by then, releases whatever holds a thread up: the stalled file system,
// and any reader blocked on the pipe (a writer opening it lets the reader go on). A test whose code under test
// does block then fails instead of hanging.
class Watchdog
{
public:
    Watchdog (std::shared_ptr<StalledFileSystem> fileSystem, juce::String pipe)
        : thread ([this, fileSystem, pipe]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (cancelled.wait_for (lock, std::chrono::seconds (5), [this] { return done; }))
                          return;
                      fileSystem->release();
                      const int writer = pipe.isNotEmpty() ? ::open (pipe.toRawUTF8(), O_WRONLY | O_NONBLOCK) : -1;
                      std::this_thread::sleep_for (std::chrono::milliseconds (100));
                      if (writer >= 0)
                          ::close (writer);
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        cancelled.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable cancelled;
    bool done = false;
    std::thread thread;
};

// How long the message thread is held up: from the change until a job posted after the change's own
// notification runs.
double messageThreadHeldUpBy (const std::function<void()>& change)
{
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> reached { false };
    change();
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    for (int i = 0; i < 10000 && ! reached.load(); ++i)
        pumpMessages (1);
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Lets every reading thread of the test end (the stalled ones once released), at most five seconds.
bool waitForReadingThreads (int count)
{
    for (int i = 0; i < 500 && DetachedReads::threadsRunning() > count; ++i)
        pumpMessages (10);
    return DetachedReads::threadsRunning() <= count;
}

class CabUserFileReadTest : public CabinetFixture
{
protected:
    void SetUp() override
    {
        threadsBefore = DetachedReads::threadsRunning();
        CabinetFixture::SetUp();
        stalled = StalledFileSystem::create();
        engine->microphones.setUserFileReader (stalled->reader());
    }

    void TearDown() override
    {
        stalled->release();
        CabinetFixture::TearDown();
        EXPECT_TRUE (waitForReadingThreads (threadsBefore));
    }

    // How long choosing a user file holds the message thread up.
    double chooseUserFile (Slot slot, const juce::String& path)
    {
        return messageThreadHeldUpBy ([&] { model->setUserIrFile (slot, path); });
    }

    int threadsBefore = 0;
    std::shared_ptr<StalledFileSystem> stalled;
};
} // namespace

// A path on a share that stopped answering and a pipe that nobody writes: choosing either returns at once, a
// later file plays while the stalled read still waits, and the engine goes at once when it is destroyed.
TEST_F (CabUserFileReadTest, CrossThreadAFileThatNeverAnswersHoldsUpNeitherTheMessageThreadNorALaterFileNorTeardown)
{
    const auto stalledPath = juce::String (StalledFileSystem::stalledPrefix) + "cab.wav";
    const auto fifo = makeFifo ("never-written.wav");
    ASSERT_TRUE (fifo.isNotEmpty());
    Watchdog watchdog (stalled, fifo);

    EXPECT_LT (chooseUserFile (Slot::cab1, stalledPath), 100.0);
    ASSERT_TRUE (stalled->waitForWaiting (1));
    EXPECT_LT (chooseUserFile (Slot::cab2, fifo), 100.0);
    waitForReads (1);
    EXPECT_TRUE (engine->microphones.isReadingUserFile (0)) << "the stalled read is still under way";

    const auto lines = logger().lines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "WARNING: Impulse response file of cabinet slot 2 not usable (not a regular file), the slot is bypassed: " + fifo);

    // The next file of the stalled slot is read, and plays, while the first read still waits.
    logger().clear();
    const auto good = writeTempFile (makeWav (delta (960, 480), 48000.0, 24), "after-the-stall.wav");
    model->setUserIrFile (Slot::cab1, good.getFullPathName());
    settle();
    EXPECT_EQ (stalled->waiting.load(), 1);
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
    const auto out = impulseOut (1024);
    EXPECT_NEAR (out[0], 0.0f, 1e-4f);
    EXPECT_GT (std::abs (out[480]), 0.1f);

    // Teardown does not wait for the stalled read either, which, once answered, changes nothing.
    model->setUserIrFile (Slot::cab2, stalledPath);
    pumpMessages (20);
    ASSERT_TRUE (stalled->waitForWaiting (2));
    EXPECT_LT (millisecondsOf ([&] { engine.reset(); }), 100.0);
    stalled->release();
    EXPECT_TRUE (waitForReadingThreads (threadsBefore));
    pumpMessages (20);
    EXPECT_EQ (stalled->answered.load(), 2);
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0);
}

// A read that never answers still ends in one decision: after the time limit the slot is bypassed with one line,
// and the late answer is dropped.
TEST_F (CabUserFileReadTest, CrossThreadAReadThatNeverAnswersIsGivenUpAfterItsTimeLimit)
{
    Watchdog watchdog (stalled, {});
    engine->microphones.userFileTimeoutMs = 200;
    const auto stalledPath = juce::String (StalledFileSystem::stalledPrefix) + "slow.wav";
    model->setUserIrFile (Slot::cab1, stalledPath);
    pumpMessages (20);
    ASSERT_TRUE (stalled->waitForWaiting (1));

    // Meanwhile the slot goes on with its built-in cabinet (five samples late at position 0), neither
    // bypassed nor unfiltered.
    EXPECT_EQ (engine->microphones.targetOf (0), CabSlotPlayback::keep);
    for (int block = 0; block < 3; ++block)
        expectTaps (impulseOut (512), { { 5, micGain * normalisedImpulse } }, "while the read waits");

    for (int i = 0; i < 300 && logger().countStartingWith ("WARNING: ") == 0; ++i)
        pumpMessages (10);
    const auto lines = logger().lines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "WARNING: Impulse response file of cabinet slot 1 not usable (no answer from the file system within 0.2 seconds), the slot is bypassed: " + stalledPath);
    EXPECT_FALSE (engine->microphones.isReadingUserFile (0));
    settle();
    expectTaps (impulseOut (64), { { 0, micGain * bypassGain } }, "given up");

    stalled->release();
    EXPECT_TRUE (waitForReadingThreads (threadsBefore));
    pumpMessages (20);
    EXPECT_EQ (logger().lines().size(), 1);
}

// The whole processor, as a host holds it: a saved state names a file on a stalled share for one slot and a
// pipe for the other. Restoring it, running blocks and destroying the processor all return at once.
TEST (CabUserFileProcessorTest, CrossThreadAProcessorWhoseFilesNeverAnswerGoesAtOnce)
{
    const int threadsBefore = DetachedReads::threadsRunning();
    auto stalled = StalledFileSystem::create();
    const auto fifo = makeFifo ("state-pipe.wav");
    ASSERT_TRUE (fifo.isNotEmpty());
    Watchdog watchdog (stalled, fifo);

    // A processor's own teardown, for comparison.
    auto processor = std::make_unique<ZarvoAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    const double plainTeardown = millisecondsOf ([&] { processor.reset(); });

    processor = std::make_unique<ZarvoAudioProcessor>();
    processor->engineChain.cabSimEngine.microphones.setUserFileReader (stalled->reader());
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (document, nullptr);
    auto* cabSettings = document->getChildByName (CabMicSettingsModel::userCabSettingsTag);
    ASSERT_NE (cabSettings, nullptr);
    for (auto* setting : cabSettings->getChildWithTagNameIterator (CabMicSettingsModel::cabSettingTag))
    {
        const bool first = setting->getIntAttribute ("cabId") == 0;
        setting->setAttribute ("cabState", 1);
        setting->setAttribute ("userIRFile", first ? juce::String (StalledFileSystem::stalledPrefix) + "state.wav" : fifo);
    }
    juce::AudioProcessor::copyXmlToBinary (*document, state);

    EXPECT_LT (messageThreadHeldUpBy ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); }), 100.0);
    ASSERT_TRUE (stalled->waitForWaiting (1));

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    const double teardown = millisecondsOf ([&] { processor.reset(); });
    EXPECT_LT (teardown, plainTeardown + 100.0) << "a plain teardown takes " << plainTeardown << " ms";

    stalled->release();
    EXPECT_TRUE (waitForReadingThreads (threadsBefore));
}
