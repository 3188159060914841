// The test program leaves no process behind: a child forked by any of its threads (the framework forks on the
// hosted plug-in's message thread) is ended by the system when that thread ends, even when the child never
// gets as far as executing a command.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>

#if JUCE_LINUX
 #include <signal.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
namespace
{
// Forks a child that hangs before it executes anything (as one stuck on a lock would) from a thread that ends
// at once, or only once the child is running; returns how the child ended, or -1 when it was still there 10 s
// after the thread had ended (it is then killed here).
int childEndAfterForkingThreadEnds (bool waitForTheChild)
{
    int running[2];
    if (::pipe (running) != 0)
        return -2;

    pid_t child = -1;
    std::thread forking ([&] {
        child = ::fork();
        if (child == 0)
        {
            const char ready = 1;
            [[maybe_unused]] const auto written = ::write (running[1], &ready, 1);
            for (;;)
                ::pause();
        }
        char ready = 0;
        if (child > 0 && waitForTheChild)
            [[maybe_unused]] const auto read = ::read (running[0], &ready, 1);
    });
    forking.join();
    ::close (running[0]);
    ::close (running[1]);
    if (child <= 0)
        return -2;

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (::waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return status;
}
} // namespace

TEST (ChildProcesses, CrossThreadAForkedChildThatHangsIsKilledWhenTheThreadThatForkedItEnds)
{
    // As the framework's checks do: the thread waits for its child a while, then goes on and ends.
    for (int round = 0; round < 5; ++round)
    {
        const int status = childEndAfterForkingThreadEnds (true);
        ASSERT_GE (status, 0) << (status == -1 ? "the child outlived the thread that forked it" : "no child");
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "status " << status;
    }
}

TEST (ChildProcesses, CrossThreadAChildWhoseForkingThreadEndsAtOnceEndsToo)
{
    // The thread may be gone before the child has asked to be signalled; the child then ends by itself.
    for (int round = 0; round < 20; ++round)
    {
        const int status = childEndAfterForkingThreadEnds (false);
        ASSERT_GE (status, 0) << (status == -1 ? "the child outlived the thread that forked it" : "no child");
        EXPECT_TRUE ((WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) || (WIFEXITED (status) && WEXITSTATUS (status) == 1))
            << "status " << status;
    }
}
#endif
