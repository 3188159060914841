#include "standalone/QuitSignals.h"

#include "support/ModelFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>

using namespace zarvo::test;

namespace
{
void (*currentHandler (int signal)) (int)
{
    struct sigaction action {};
    ::sigaction (signal, nullptr, &action);
    return action.sa_handler;
}
} // namespace

// SIGTERM (the session ends), SIGINT (Ctrl+C) and SIGHUP (the terminal goes) become one quit request each on the
// message thread, instead of ending the program where it stands; afterwards the signals act as before.
TEST (QuitSignals, EachQuitSignalBecomesARequestOnTheMessageThread)
{
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (signal);
        const auto handlerBefore = currentHandler (signal);
        int requests = 0;
        bool onMessageThread = false;
        {
            QuitSignals signals ([&] {
                ++requests;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
            ASSERT_TRUE (signals.isActive());

            ::raise (signal);
            EXPECT_EQ (requests, 0); // the handler only leaves a note for the message loop
            EXPECT_TRUE (pumpUntil ([&] { return requests > 0; }, 2000));
            EXPECT_TRUE (onMessageThread);

            // Two that arrive before the loop looks make one request; a later one makes another.
            ::raise (signal);
            ::raise (signal);
            pumpMessages (20);
            EXPECT_EQ (requests, 2);
        }
        EXPECT_EQ (currentHandler (signal), handlerBefore);
    }
}
#endif
