#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// On Linux the system asks a program to quit with a signal: SIGTERM when the session ends or the machine shuts
// down, SIGINT for Ctrl+C in a terminal, SIGHUP when its terminal goes away. Their default actions end the
// program at once, losing the state it has not saved. While an object of this class lives, each of these
// signals instead calls `onQuitRequest` on the message thread, so the application quits in
// order. The signal handler itself only writes one byte to a pipe that the message loop watches.
// Elsewhere the framework delivers quit requests itself, and this does nothing. Only one may exist at a time.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

    // Whether the signals are taken over (false off Linux, or when the pipe could not be made).
    bool isActive() const noexcept { return readEnd >= 0; }

private:
    void drain();

    std::function<void()> onQuit;
    int readEnd = -1, writeEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
