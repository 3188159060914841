#include "support/ChildScenario.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo::test
{
namespace
{
constexpr const char* scenarioOption = "--zarvo-scenario=";
constexpr const char* parentOption = "--zarvo-parent=";
constexpr const char* argumentOption = "--zarvo-argument=";
// Where a child finds its end of the start signal's socket.
constexpr int startSignalDescriptor = 3;

struct Scenario
{
    ScenarioFunction function = nullptr;
    ScenarioDisplay display = ScenarioDisplay::none;
    ScenarioSetUp setUp = nullptr;
};

std::map<std::string, Scenario>& scenarios()
{
    static std::map<std::string, Scenario> registered;
    return registered;
}

juce::StringArray& givenArguments()
{
    static juce::StringArray arguments;
    return arguments;
}

constexpr const char* virtualDisplayServer = "/usr/bin/Xvfb";

// A virtual X server of the child's own, started before anything opens a display and ended with the child (it
// is a forked child, so the test program's fork handler has the system end it should the child die first).
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int ready[2];
        if (::pipe (ready) != 0)
            return;

        // Everything the forked process needs is made before the fork: it only executes the server.
        const auto fd = std::to_string (ready[1]);
        const char* arguments[] = { virtualDisplayServer, "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                                    "-nolisten", "tcp", nullptr };
        server = ::fork();
        if (server == 0)
        {
            ::close (ready[0]);
            const int null = ::open ("/dev/null", O_WRONLY);
            ::dup2 (null, STDOUT_FILENO);
            ::dup2 (null, STDERR_FILENO);
            ::execv (virtualDisplayServer, const_cast<char* const*> (arguments));
            ::_exit (127);
        }
        ::close (ready[1]);

        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd wait { ready[0], POLLIN, 0 };
        char c = 0;
        while (server > 0 && ::poll (&wait, 1, 10000) == 1 && ::read (ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close (ready[0]);
        if (! number.empty())
            ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    }

    ~VirtualDisplay()
    {
        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }
    }

private:
    pid_t server = -1;
};

// The host's framework copy logs through this, so its lines carry the host prefix.
class HostLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << hostLogPrefix << message << std::endl;
    }
};

std::string optionValue (int argc, char** argv, const std::string& option)
{
    for (int i = 1; i < argc; ++i)
        if (const std::string arg = argv[i]; arg.rfind (option, 0) == 0)
            return arg.substr (option.size());
    return {};
}
} // namespace

ScenarioRegistration::ScenarioRegistration (const char* name, ScenarioFunction function, ScenarioDisplay display,
                                            ScenarioSetUp setUp)
{
    scenarios()[name] = { function, display, setUp };
}

bool canStartVirtualDisplay()
{
    return ::access (virtualDisplayServer, X_OK) == 0;
}

juce::String scenarioEndLine (const char* name)
{
    return juce::String ("scenario ") + name + " ended after the framework shut down";
}

ScenarioChild::ScenarioChild (const char* name, const juce::StringArray& arguments)
    : log (juce::File::createTempFile (".log"))
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::vector<std::string> texts { self, std::string (scenarioOption) + name, std::string (parentOption) + std::to_string (::getpid()) };
    for (const auto& argument : arguments)
        texts.push_back (argumentOption + argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // The start signal goes both ways over one socket: a write to it never raises SIGPIPE here when the child
    // is gone (as a pipe's would), and none of the other children this program starts inherits it.
    int channel[2] = { -1, -1 };
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    {
        startError = "no socket for the start signal: " + juce::String (std::strerror (errno));
        return;
    }

    // Started without a fork of this (threaded) process, its output going to one file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, channel[1], startSignalDescriptor);
    pid_t child = -1;
    const int started = ::posix_spawn (&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (channel[1]);

    if (started != 0)
    {
        ::close (channel[0]);
        startError = "could not start " + juce::String (self);
        return;
    }
    pid = child;
    startSignal = channel[0];
}

ScenarioChild::~ScenarioChild()
{
    end();
    log.deleteFile();
}

void ScenarioChild::end()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }
    if (startSignal >= 0)
    {
        ::close (startSignal);
        startSignal = -1;
    }
}

bool ScenarioChild::waitUntilReadyToStart (int timeoutMs)
{
    if (startSignal < 0)
        return false;

    pollfd ready { startSignal, POLLIN, 0 };
    char byte = 0;
    return ::poll (&ready, 1, timeoutMs) == 1 && ::recv (startSignal, &byte, 1, 0) == 1;
}

void ScenarioChild::start()
{
    const char byte = 1;
    if (startSignal >= 0)
        (void) ::send (startSignal, &byte, 1, MSG_NOSIGNAL);
}

ScenarioRun ScenarioChild::finish (int timeoutSeconds)
{
    ScenarioRun run;
    if (pid <= 0)
    {
        run.output = startError;
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    while (::waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    pid = -1;
    end();

    run.ended = WIFEXITED (status);
    run.exitCode = run.ended ? WEXITSTATUS (status) : -1;
    run.output = log.loadFileAsString();
    return run;
}

ScenarioRun runScenario (const char* name, int timeoutSeconds, const juce::StringArray& arguments)
{
    return ScenarioChild (name, arguments).finish (timeoutSeconds);
}

juce::StringArray scenarioArguments()
{
    return givenArguments();
}

bool waitForStartSignal()
{
    const char ready = 1;
    char start = 0;
    return ::send (startSignalDescriptor, &ready, 1, MSG_NOSIGNAL) == 1 && ::recv (startSignalDescriptor, &start, 1, 0) == 1;
}

std::optional<int> runScenarioFromCommandLine (int argc, char** argv, void (*setUpProcess)())
{
    const auto name = optionValue (argc, argv, scenarioOption);
    if (name.empty())
        return std::nullopt;

    // Ends with the test that started it, however that test ends.
    const auto parent = optionValue (argc, argv, parentOption);
    const auto endWithTheTest = [&parent] {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        return std::to_string (::getppid()) == parent;
    };
    if (! endWithTheTest())
        return 1;

    // Its end of the start signal stays with it: a program it starts (the virtual display) must not hold it.
    ::fcntl (startSignalDescriptor, F_SETFD, FD_CLOEXEC);

    const auto found = scenarios().find (name);
    if (found == scenarios().end())
    {
        std::cerr << "no scenario called " << name << std::endl;
        return 2;
    }

    for (int i = 1; i < argc; ++i)
        if (const std::string arg = argv[i]; arg.rfind (argumentOption, 0) == 0)
            givenArguments().add (juce::String::fromUTF8 (arg.c_str() + std::strlen (argumentOption)));

    if (found->second.setUp != nullptr)
    {
        if (const int refused = found->second.setUp())
        {
            std::cout << std::flush;
            std::cerr << std::flush;
            return refused;
        }
        // A set-up that changed the process's credentials (a user namespace) has cleared the request above.
        if (! endWithTheTest())
            return 1;
    }

    std::optional<VirtualDisplay> display;
    if (found->second.display == ScenarioDisplay::ownVirtualDisplay)
        display.emplace();

    if (setUpProcess != nullptr)
        setUpProcess();

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        HostLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = found->second.function();
        juce::Logger::setCurrentLogger (nullptr);
    }

    std::cerr << std::flush;
    std::cout << scenarioEndLine (name.c_str()) << std::endl;
    return result;
}
} // namespace zarvo::test
