#pragma once

#include <juce_events/juce_events.h>
#include <mutex>

namespace zarvo::test
{
// Collects every line written through the framework's logger, so tests can assert diagnostics.
class CapturingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override;

    juce::StringArray lines() const;
    void clear();
    int countStartingWith (const juce::String& prefix) const;

private:
    mutable std::mutex mutex;
    juce::StringArray captured;
};

CapturingLogger& logger();

// The temporary home folder the tests run in (settings and preset files land below it).
juce::File testHome();

// True when windows can be put on a display (the tests run under a virtual one in CI).
bool hasDisplay();

// Runs the message loop for a while, so posted jobs and async notifications are delivered.
void pumpMessages (int milliseconds = 50);

// Runs the message loop until `done` holds (true) or a generous limit passes (false): for work that a timer or a
// posted job does on the message thread.
template <typename Condition>
bool pumpUntil (Condition done, int limitMs = 5000)
{
    for (int waited = 0; ! done(); waited += 5)
    {
        if (waited >= limitMs)
            return false;
        pumpMessages (5);
    }
    return true;
}
} // namespace zarvo::test
