#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

// Program changes travel from the audio thread to the message thread through here. Posting a job from the
// audio thread would allocate and take the message queue's lock, so the audio thread only writes the program
// number into a fixed ring; a timer on the message thread takes the numbers out in the order they came and
// runs the program-change job for each. Destroying the queue stops the timer, so a program change still
// waiting when its processor goes away is never run.
class ProgramChangeQueue : private juce::Timer
{
public:
    // `job` runs on the message thread for every program number, in order; `housekeeping`, when given, runs
    // on every timer tick after the jobs.
    explicit ProgramChangeQueue (std::function<void (int)> job, std::function<void()> housekeeping = {});
    ~ProgramChangeQueue() override;

    // Audio thread (one writer at a time): queues a program number. When the ring is full (the message thread
    // has not run for a long time) the change is dropped and false is returned.
    bool post (int program) noexcept;

    // Message thread: runs the jobs of every queued program change now.
    void runPending();

    int getNumPending() const noexcept { return fifo.getNumReady(); }

    static constexpr int capacity = 256;
    static constexpr int timerIntervalMs = 10;

private:
    void timerCallback() override;

    juce::AbstractFifo fifo { capacity };
    std::array<int, capacity> programs {};
    std::function<void (int)> runJob;
    std::function<void()> runHousekeeping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeQueue)
};
