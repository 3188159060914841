/*
 * Queues commands in a ring of preallocated slots and runs them on a worker thread, which also
 * deletes retired objects on each pass. A preparation may empty the same ring on its own thread,
 * and runLock keeps it and the worker from running commands at once. Each command is moved into
 * the slot the fifo's write scope names, then run and cleared before its slot is given back. The
 * destructor stops the worker and then deletes whatever is still retired on the destroying thread.
 */
#include "engine/convolution/ConvolutionLoader.h"

#include "engine/RetiredObjects.h"

class ConvolutionLoader::Worker : public juce::Thread
{
public:
    explicit Worker (ConvolutionLoader& owner) : juce::Thread ("Convolution loader"), loader (owner) {}

    void run() override
    {
        // Retired objects go on every pass; the thread sleeps up to 10 ms only when the queue was
        // empty.
        while (! threadShouldExit())
        {
            loader.deleteRetired();
            if (! loader.runOneCommand())
                wait (10);
        }
    }

private:
    ConvolutionLoader& loader;
};

ConvolutionLoader::ConvolutionLoader (int capacity)
    : fifo (juce::jmax (2, capacity)), commands ((size_t) juce::jmax (2, capacity)), worker (std::make_unique<Worker> (*this))
{
    worker->startThread();
}

ConvolutionLoader::~ConvolutionLoader()
{
    worker->signalThreadShouldExit();
    worker->notify();
    // Waits with no time limit: the worker's loop ends at its next check of threadShouldExit.
    worker->stopThread (-1);
    worker.reset();
    deleteRetired();
}

bool ConvolutionLoader::push (Command& command) noexcept
{
    if (fifo.getFreeSpace() == 0)
        return false;

    const auto scope = fifo.write (1);
    if (scope.blockSize1 != 0)
        commands[(size_t) scope.startIndex1] = std::move (command);
    else if (scope.blockSize2 != 0)
        commands[(size_t) scope.startIndex2] = std::move (command);
    return true;
}

bool ConvolutionLoader::runOneCommand()
{
    const juce::ScopedLock lock (runLock);
    if (fifo.getNumReady() == 0)
        return false;

    // Run and destroyed before the slot is given back, so the pushing thread never sees it.
    fifo.read (1).forEach ([this] (int index) {
        auto& command = commands[(size_t) index];
        command();
        command = nullptr;
    });
    return true;
}

void ConvolutionLoader::runWaitingCommands()
{
    while (runOneCommand())
    {
    }
    deleteRetired();
}

void ConvolutionLoader::retire (Retired* object) noexcept
{
    if (object != nullptr)
        RetiredObjects::push (retired, object, &Retired::nextRetired);
}

void ConvolutionLoader::deleteRetired() noexcept
{
    RetiredObjects::deleteAll (retired, &Retired::nextRetired);
}
