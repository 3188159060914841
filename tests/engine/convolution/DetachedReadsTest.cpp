#include "engine/convolution/DetachedReads.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace zarvo::test;

namespace
{
// A latch the reads wait on, released by the test; every wait is bounded so a failing test cannot hang.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        opened.wait_for (lock, std::chrono::seconds (30), [this] { return open; });
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            open = true;
        }
        opened.notify_all();
    }
};

double millisecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// A read hands its result to the message thread; an abandoned one, or one whose owner is gone, never does, and
// neither the abandoning nor the owner's destruction waits for the thread.
TEST (DetachedReadsTest, CrossThreadAbandonedReadsNeverDeliverAndHoldNobodyUp)
{
    const int threadsBefore = DetachedReads::threadsRunning();
    auto gate = std::make_shared<Gate>();
    std::atomic<int> delivered { 0 };
    std::atomic<int> stuckDelivered { 0 };

    auto reads = std::make_unique<DetachedReads>();
    ASSERT_TRUE (reads->start (0, [gate] { gate->wait(); }, [&] { ++stuckDelivered; }));
    EXPECT_TRUE (reads->isRunning (0));

    // A later read under the same key abandons the stuck one and is delivered while it still waits.
    ASSERT_TRUE (reads->start (0, [] {}, [&] { ++delivered; }));
    EXPECT_TRUE (pumpUntil ([&] { return delivered.load() == 1; }));
    EXPECT_FALSE (reads->isRunning (0));

    // Another key waits too; the owner goes at once all the same.
    ASSERT_TRUE (reads->start (1, [gate] { gate->wait(); }, [&] { ++stuckDelivered; }));
    EXPECT_EQ (DetachedReads::threadsRunning(), threadsBefore + 2);
    EXPECT_LT (millisecondsOf ([&] { reads.reset(); }), 100.0);

    gate->release();
    EXPECT_TRUE (pumpUntil ([&] { return DetachedReads::threadsRunning() == threadsBefore; }));
    pumpMessages (20);
    EXPECT_EQ (stuckDelivered.load(), 0);
    EXPECT_EQ (delivered.load(), 1);
}

// Threads that never come back are not made without end: past the limit no read starts, and once they end,
// reads start again.
TEST (DetachedReadsTest, CrossThreadStopsMakingThreadsWhileTooManyWait)
{
    const int threadsBefore = DetachedReads::threadsRunning();
    auto gate = std::make_shared<Gate>();
    DetachedReads reads;

    int started = 0;
    for (int key = 0; key < DetachedReads::maxThreads + 4; ++key)
        started += reads.start (key, [gate] { gate->wait(); }, [] {}) ? 1 : 0;
    EXPECT_EQ (started, DetachedReads::maxThreads - threadsBefore);
    EXPECT_FALSE (reads.start (100, [] {}, [] {}));

    gate->release();
    ASSERT_TRUE (pumpUntil ([&] { return DetachedReads::threadsRunning() == threadsBefore; }));
    std::atomic<bool> delivered { false };
    EXPECT_TRUE (reads.start (100, [] {}, [&] { delivered = true; }));
    EXPECT_TRUE (pumpUntil ([&] { return delivered.load(); }));
}
