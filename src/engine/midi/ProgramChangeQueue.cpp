/*
 * Passes program numbers from the audio thread to the message thread through a fixed ring. post
 * fills one slot; the timer, started in the constructor and stopped in the destructor, drains the
 * ring with runPending and then runs the housekeeping.
 */
#include "engine/midi/ProgramChangeQueue.h"

ProgramChangeQueue::ProgramChangeQueue (std::function<void (int)> job, std::function<void()> housekeeping)
    : runJob (std::move (job)), runHousekeeping (std::move (housekeeping))
{
    startTimer (timerIntervalMs);
}

ProgramChangeQueue::~ProgramChangeQueue()
{
    stopTimer();
}

bool ProgramChangeQueue::post (int program) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;

    // One item lands in exactly one of the two blocks the fifo hands out.
    programs[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = program;
    return true;
}

void ProgramChangeQueue::runPending()
{
    // One at a time: a job may take a while (it loads a preset), and the numbers stay in order.
    while (fifo.getNumReady() > 0)
    {
        int program = 0;
        {
            const auto scope = fifo.read (1);
            if (scope.blockSize1 + scope.blockSize2 < 1)
                break;
            program = programs[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }
        if (runJob)
            runJob (program);
    }
}

void ProgramChangeQueue::timerCallback()
{
    runPending();
    if (runHousekeeping)
        runHousekeeping();
}
