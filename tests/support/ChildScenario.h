#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zarvo::test
{
// A piece of host behaviour run by this test program in a process of its own, from the program's start to its
// end, with everything the process writes captured: what a plug-in does when its last instance goes and when
// its module is unloaded shows only there (a test inside the program would end before it).
//
// The child starts the framework (its copy in the test program plays the host), runs the scenario, shuts the
// framework down again (which releases the plug-in's module) and says on standard output that it got that far.
// The host's own log lines are written with the prefix `hostLogPrefix`, so the lines the plug-in's framework
// copy writes (unprefixed) can be told apart.
using ScenarioFunction = int (*)();

// What a scenario needs of its process.
enum class ScenarioDisplay
{
    none,
    // An X display of its own (a virtual one the child starts and ends): a scenario that clicks and reads the
    // screen must not meet the windows and pointer moves of tests running beside it on a shared display.
    ownVirtualDisplay
};

// Runs in the child before anything else, while the process still has one thread only (what the system allows
// then alone: a mount namespace of its own, for example) and before the framework starts. It returns 0 to go on
// with the scenario; anything else ends the child at once with that exit code, after it said why.
using ScenarioSetUp = int (*)();

struct ScenarioRegistration
{
    ScenarioRegistration (const char* name, ScenarioFunction function, ScenarioDisplay display = ScenarioDisplay::none,
                          ScenarioSetUp setUp = nullptr);
};

// True when a scenario can have a display of its own here (the virtual X server is installed).
bool canStartVirtualDisplay();

struct ScenarioRun
{
    bool ended = false;   // the child ended by itself within the time allowed (else it was killed)
    int exitCode = -1;    // its exit code when it ended normally
    juce::String output;  // its standard output and error, interleaved as written
};

// The registered scenario `name` running in a child process, started when this is made. The child gets
// `arguments` (scenarioArguments). A child still running when this goes is killed, so none is ever left behind.
class ScenarioChild
{
public:
    explicit ScenarioChild (const char* name, const juce::StringArray& arguments = {});
    ~ScenarioChild();

    // For a scenario that calls waitForStartSignal: waits until the child waits there, at most `timeoutMs`;
    // false when it ended or was not there in time.
    bool waitUntilReadyToStart (int timeoutMs);
    // Lets a child waiting in waitForStartSignal go on.
    void start();

    // Waits for the child to end, at most `timeoutSeconds` (then it is killed), and says how it went.
    ScenarioRun finish (int timeoutSeconds);

private:
    void end();

    juce::File log;
    int pid = -1;
    int startSignal = -1;  // the child's ready byte comes over this socket, and the byte that starts it goes back
    juce::String startError;

    JUCE_DECLARE_NON_COPYABLE (ScenarioChild)
};

// Runs the registered scenario `name` in a child process and waits for it at most `timeoutSeconds`; a child
// still running then is killed, so none is ever left behind.
ScenarioRun runScenario (const char* name, int timeoutSeconds, const juce::StringArray& arguments = {});

// In the child: the arguments its test gave it.
juce::StringArray scenarioArguments();
// In the child: tells the test that it is ready and waits until the test starts it (ScenarioChild::start), so
// that the work of several children can begin at moments the test chooses, whatever their start-up took.
// False when the test is gone.
bool waitForStartSignal();

// The line the child writes once the framework has shut down.
juce::String scenarioEndLine (const char* name);
inline constexpr const char* hostLogPrefix = "host: ";

// For main: when the command line asks for a scenario, sets the process up as `setUpProcess` does (before the
// framework starts), runs the scenario and gives the exit code for the process.
std::optional<int> runScenarioFromCommandLine (int argc, char** argv, void (*setUpProcess)());
} // namespace zarvo::test
