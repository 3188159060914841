#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// Runs reads that may never finish (a file on a network share that stopped answering) on threads of their
// own and hands each result to the message thread. Nobody ever waits for such a thread: a read that is
// abandoned, by a newer read under the same key, by `abandon` or by the destruction of this object, keeps
// its thread until the file system answers, and its result is dropped then. Once a thread has been left
// running like this, the program's code stays loaded for the rest of the process, so that a host unloading
// the plug-in cannot pull the code from under the thread.
class DetachedReads
{
public:
    // Threads of the whole process still waiting for their file systems, beyond which no read starts.
    static constexpr int maxThreads = 16;

    DetachedReads();
    // Abandons every read still running and returns at once. When it runs on another thread than the
    // message thread, it waits for a delivery that is running at that moment, never for a read.
    ~DetachedReads();

    // Message thread. Runs `work` on a thread of its own, then `deliver` on the message thread unless the
    // read has been abandoned by then. The read abandons the earlier one under the same key. Returns false,
    // and runs neither, when maxThreads threads of the process are still running or no thread can be made.
    // Whatever the two functions hold is released on the reading thread or the message thread.
    bool start (int key, std::function<void()> work, std::function<void()> deliver);

    // Message thread. The read under `key`, if any, is abandoned.
    void abandon (int key);

    // Message thread. A read under `key` started and neither delivered nor abandoned yet.
    bool isRunning (int key) const;

    // Reading threads of the whole process that have not ended yet, abandoned ones included.
    static int threadsRunning() noexcept;

private:
    struct Job;
    struct Owner;

    std::shared_ptr<Owner> owner;
    std::map<int, std::shared_ptr<Job>> jobs;

    JUCE_DECLARE_NON_COPYABLE (DetachedReads)
};
