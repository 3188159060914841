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

struct ScenarioRegistration
{
    ScenarioRegistration (const char* name, ScenarioFunction function, ScenarioDisplay display = ScenarioDisplay::none);
};

// True when a scenario can have a display of its own here (the virtual X server is installed).
bool canStartVirtualDisplay();

struct ScenarioRun
{
    bool ended = false;   // the child ended by itself within the time allowed (else it was killed)
    int exitCode = -1;    // its exit code when it ended normally
    juce::String output;  // its standard output and error, interleaved as written
};

// Runs the registered scenario `name` in a child process and waits for it at most `timeoutSeconds`; a child
// still running then is killed, so none is ever left behind.
ScenarioRun runScenario (const char* name, int timeoutSeconds);

// The line the child writes once the framework has shut down.
juce::String scenarioEndLine (const char* name);
inline constexpr const char* hostLogPrefix = "host: ";

// For main: when the command line asks for a scenario, sets the process up as `setUpProcess` does (before the
// framework starts), runs the scenario and gives the exit code for the process.
std::optional<int> runScenarioFromCommandLine (int argc, char** argv, void (*setUpProcess)());
} // namespace zarvo::test
