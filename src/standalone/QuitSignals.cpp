/*
 * On Linux and BSD, turns SIGTERM, SIGINT and SIGHUP into a byte written to a non-blocking pipe,
 * whose read end the message loop watches; drain then calls onQuit once for each batch of bytes.
 * The constructor makes the pipe and registers its callback before it installs the handlers, and
 * the destructor restores the earlier handlers before it closes the pipe. On other systems every
 * member does nothing.
 */
#include "standalone/QuitSignals.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };
// A global and not a member because a signal handler can reach no object; sig_atomic_t lets the
// handler read it whole, and -1 means there is no pipe to write to.
volatile sig_atomic_t signalPipe = -1;
struct sigaction previousActions[std::size (quitSignals)];

extern "C" void forwardQuitSignal (int)
{
    // The interrupted code may be about to read its own errno, and write can change it.
    const int savedErrno = errno;
    const char byte = 1;
    if (signalPipe >= 0)
    {
        // A full pipe already holds a request: nothing is lost when this write fails.
        [[maybe_unused]] const auto written = ::write (signalPipe, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : onQuit (std::move (onQuitRequest))
{
    // signalPipe is one slot for the whole program, so a second object would take it from the
    // first.
    jassert (signalPipe < 0); // one at a time

    int ends[2];
    // Without a pipe, readEnd stays -1: isActive is false, no handler is installed and the
    // destructor does nothing.
    if (::pipe (ends) != 0)
        return;

    for (const int fd : ends)
    {
        ::fcntl (fd, F_SETFD, FD_CLOEXEC); // not inherited by the programs the application starts
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    }

    // Non-blocking on both ends: a full pipe makes the handler's write return at once, and drain's
    // loop stops on an empty pipe instead of blocking the message thread.
    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action {};
    action.sa_handler = forwardQuitSignal;
    sigemptyset (&action.sa_mask);
    // Slow system calls that the signal interrupts are restarted rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (! isActive())
        return;

    // The earlier handlers return first, so no later signal reaches forwardQuitSignal while the
    // pipe is being closed.
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::drain()
{
    // Signals that came together make one request.
    bool requested = false;
    char bytes[16];
    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        requested = true;

    if (requested && onQuit != nullptr)
        onQuit();
}

#else

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : onQuit (std::move (onQuitRequest)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::drain() {}

#endif
