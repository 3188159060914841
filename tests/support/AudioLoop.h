#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace zarvo::test
{
// Runs one block after another on a thread of its own, as an audio device would, until stopped.
class AudioLoop
{
public:
    template <class ProcessOneBlock>
    explicit AudioLoop (ProcessOneBlock processOneBlock)
        : thread ([this, processOneBlock]() mutable
                  {
                      while (running.load())
                      {
                          processOneBlock();
                          ++blocks;
                          std::this_thread::yield();
                      }
                  })
    {
    }

    ~AudioLoop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    // Waits until the loop has run `count` more blocks (however slow a sanitizer build makes them), so every
    // change meets audio; gives up only after a minute.
    void waitForBlocks (long count)
    {
        const long target = blocks.load() + count;
        for (int i = 0; i < 60000 && blocks.load() < target; ++i)
            juce::Thread::sleep (1);
    }

    // Lets the loop run past the last change, stops it and returns the number of blocks it ran.
    long stop()
    {
        waitForBlocks (20);
        running = false;
        thread.join();
        return blocks.load();
    }

private:
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread thread;
};
} // namespace zarvo::test
