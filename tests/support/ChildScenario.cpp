#include "support/ChildScenario.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

struct Scenario
{
    ScenarioFunction function = nullptr;
    ScenarioDisplay display = ScenarioDisplay::none;
};

std::map<std::string, Scenario>& scenarios()
{
    static std::map<std::string, Scenario> registered;
    return registered;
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

ScenarioRegistration::ScenarioRegistration (const char* name, ScenarioFunction function, ScenarioDisplay display)
{
    scenarios()[name] = { function, display };
}

bool canStartVirtualDisplay()
{
    return ::access (virtualDisplayServer, X_OK) == 0;
}

juce::String scenarioEndLine (const char* name)
{
    return juce::String ("scenario ") + name + " ended after the framework shut down";
}

ScenarioRun runScenario (const char* name, int timeoutSeconds)
{
    ScenarioRun run;
    const auto log = juce::File::createTempFile (".log");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto scenarioArgument = std::string (scenarioOption) + name;
    const auto parentArgument = std::string (parentOption) + std::to_string (::getpid());
    char* arguments[] = { const_cast<char*> (self.c_str()), const_cast<char*> (scenarioArgument.c_str()),
                          const_cast<char*> (parentArgument.c_str()), nullptr };

    // Started without a fork of this (threaded) process, its output going to one file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = -1;
    const int started = ::posix_spawn (&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
    {
        run.output = "could not start " + juce::String (self);
        log.deleteFile();
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    while (::waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    run.ended = WIFEXITED (status);
    run.exitCode = run.ended ? WEXITSTATUS (status) : -1;
    run.output = log.loadFileAsString();
    log.deleteFile();
    return run;
}

std::optional<int> runScenarioFromCommandLine (int argc, char** argv, void (*setUpProcess)())
{
    const auto name = optionValue (argc, argv, scenarioOption);
    if (name.empty())
        return std::nullopt;

    // Ends with the test that started it, however that test ends.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (std::to_string (::getppid()) != optionValue (argc, argv, parentOption))
        return 1;

    const auto found = scenarios().find (name);
    if (found == scenarios().end())
    {
        std::cerr << "no scenario called " << name << std::endl;
        return 2;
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
