#include "support/ChildScenario.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

#if JUCE_LINUX
 #include <dlfcn.h>
 #include <pthread.h>
 #include <signal.h>
 #include <sys/prctl.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The host-side tests load the plug-in's bundle with dlopen. With this toolchain's sanitizer runtime, the
// leak check at exit then reads a dynamic thread-local block of that module with a size it got wrong and
// crashes, failing every test that loaded the bundle. Leaving thread-local storage out of the roots the
// check scans avoids that; it can only add reports (an allocation kept solely by a thread_local would show
// as a leak), never hide one. The one such report is the C library's own table from loading the bundle.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:add_to_global_resize\n"; }
#endif

namespace zarvo::test
{
void CapturingLogger::logMessage (const juce::String& message)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        captured.add (message);
    }
    if (std::getenv ("ZARVO_TEST_VERBOSE") != nullptr)
        std::cerr << message << std::endl;
}

juce::StringArray CapturingLogger::lines() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return captured;
}

void CapturingLogger::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    captured.clear();
}

int CapturingLogger::countStartingWith (const juce::String& prefix) const
{
    std::lock_guard<std::mutex> lock (mutex);
    int count = 0;
    for (const auto& line : captured)
        if (line.startsWith (prefix))
            ++count;
    return count;
}

CapturingLogger& logger()
{
    static CapturingLogger instance;
    return instance;
}

static juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

juce::File testHome() { return homeFolder(); }

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0 && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace zarvo::test

namespace
{
#if JUCE_LINUX
// The framework starts child processes on its own (its dark-mode and display-scale checks run gsettings through
// a fork), from whatever thread builds its desktop, the hosted plug-in's message thread included. Under the
// address sanitizer a forked child can hang before it executes the command: it allocates, and an allocator lock
// that another thread held at the moment of the fork is never released in the child. Every child of this
// program is therefore killed by the system when the thread that forked it ends, whatever state the child is
// in and however this program ends, so no test can leave a process behind. The handler runs in the child
// between the fork and anything the child does next; it only makes system calls.
// The forking thread, seen from the child: the child starts as a copy of that thread, with its thread-locals.
thread_local pid_t forkingProcess = 0;
thread_local pid_t forkingThread = 0;

void beforeFork()
{
    forkingProcess = (pid_t) ::syscall (SYS_getpid);
    forkingThread = (pid_t) ::syscall (SYS_gettid);
}

void inForkedChild()
{
    ::syscall (SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // The forking thread may have ended between the fork and the request above: then nobody would send the
    // signal, so the child ends now.
    if (::syscall (SYS_tgkill, forkingProcess, forkingThread, 0) != 0)
        ::_exit (1);
}

// Windows put on the desktop (a file chooser's dialog, an alert) under a bare virtual display, with no window
// manager, make the X server answer some requests with errors, which Xlib's default handler turns into an exit.
// A JUCE application installs a handler that ignores them; the test program is none, so it installs the same
// kind of handler in the X library the framework will load. It also turns on Xlib's thread support, as hosts
// do before anything opens a display: a hosted plug-in's editor (tests/host) talks to the X server from its
// own framework copy's thread, on its own connection.
int ignoreXError (void*, void*) { return 0; }

// Not of the form host:number, so the X library refuses it without trying to connect anywhere.
constexpr const char* noDisplay = "none";

void setUpXlib()
{
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        if (auto* initThreads = reinterpret_cast<int (*)()> (::dlsym (x11, "XInitThreads")))
            initThreads();
        if (auto* setErrorHandler = reinterpret_cast<void* (*) (int (*) (void*, void*))> (::dlsym (x11, "XSetErrorHandler")))
            setErrorHandler (ignoreXError);
    }
}
#endif

// Keeps the framework alive for the whole test run, in a home folder of its own, so no test reads or
// writes the developer's real settings.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
       #if JUCE_LINUX
        setUpXlib();
       #endif
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::Logger::setCurrentLogger (&zarvo::test::logger());
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
#if JUCE_LINUX
    ::pthread_atfork (beforeFork, nullptr, inForkedChild);

    // Run without a display, the framework would not stay without one: it falls back to ":0.0", and there it
    // finds whatever server holds that number, such as the private virtual display a host scenario child of this
    // very run started (a server that picks the first free number) and ends with that child, taking every
    // window of this program with it. A name no server can answer keeps the run, and the children it starts
    // without a display of their own, truly without one.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", noDisplay, 1);
#endif

    // A child started by a test to run one host scenario (in the test's home folder).
   #if JUCE_LINUX
    if (const auto scenarioResult = zarvo::test::runScenarioFromCommandLine (argc, argv, setUpXlib))
        return *scenarioResult;
   #endif

    char folderTemplate[] = "/tmp/zarvo-test-home-XXXXXX";
    if (const char* made = ::mkdtemp (folderTemplate))
    {
        ::setenv ("HOME", made, 1);
        ::setenv ("XDG_CONFIG_HOME", (std::string (made) + "/.config").c_str(), 1);
        zarvo::test::homeFolder() = juce::File (made);
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    zarvo::test::homeFolder().deleteRecursively();
    return result;
}
