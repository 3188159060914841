#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// The background thread on which the convolutions of one processor read, resample and partition their impulse
// responses, and free what the audio thread has finished with.
//
// Commands are pushed wait-free, by one thread at a time: the audio thread while audio runs (every convolution
// asks for its loads right before it processes), otherwise the thread that prepares or builds. The thread looks
// for work every few milliseconds; a preparation runs whatever waits at once, on its own thread.
class ConvolutionLoader
{
public:
    // A command, stored in place: pushing one allocates nothing.
    using Command = juce::dsp::FixedSizeFunction<400, void()>;

    // Something the audio thread lets go of and the loader deletes. The loader owns it from retire() on.
    struct Retired
    {
        virtual ~Retired() = default;

    private:
        friend class ConvolutionLoader;
        Retired* nextRetired = nullptr;
    };

    explicit ConvolutionLoader (int capacity = 4096);
    ~ConvolutionLoader();

    // Queues a command (moved from) and returns true, or returns false and leaves it when the queue is full.
    bool push (Command& command) noexcept;

    // Runs every waiting command on the calling thread, and deletes what was retired.
    void runWaitingCommands();

    // Any thread, wait-free: hands an object over to be deleted on the loader's thread.
    void retire (Retired* object) noexcept;

private:
    class Worker;

    bool runOneCommand();
    void deleteRetired() noexcept;

    juce::AbstractFifo fifo;
    std::vector<Command> commands;
    juce::CriticalSection runLock; // the worker against a preparation that runs the queue itself
    std::atomic<Retired*> retired { nullptr };
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (ConvolutionLoader)
};
