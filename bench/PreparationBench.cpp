// What one preparation costs: wall time of prepareToPlay and the process's resident memory after it, for one
// processor prepared with a large announced block size at rates from 8000 to 192000 Hz and at an odd rate a
// validator uses. Each rate runs in a child process of its own, so that no rate inherits another's memory.
// Run: build/bench/ZarvoBench --prepare

#include "engine/ZarvoAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Resident memory of this process now, in megabytes.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double peakResidentMegabytes()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void measureOne (double rate, int block)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;
    juce::Logger::setCurrentLogger (&silent);

    {
        const double before = residentMegabytes();
        ZarvoAudioProcessor processor;
        const double built = residentMegabytes();
        processor.setPlayConfigDetails (2, 2, rate, block);

        const auto start = std::chrono::steady_clock::now();
        processor.prepareToPlay (rate, block);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const double prepared = residentMegabytes();

        // One block as the host sends it, so that what the first block touches counts as well.
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        std::printf ("%12.4f %6d %10.3f %12.1f %12.1f %12.1f %12.1f\n", rate, block, seconds, built - before,
                     prepared - built, residentMegabytes(), peakResidentMegabytes());
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

void printPreparationTable (int block)
{
    std::printf ("\npreparation with an announced maximum of %d samples (one processor per process)\n", block);
    std::printf ("%12s %6s %10s %12s %12s %12s %12s\n", "rate", "block", "prepare s", "build MB", "prepare MB",
                 "RSS MB", "peak RSS MB");
    std::fflush (stdout);

    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                         192000.0, 1234.5678 })
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            measureOne (rate, block);
            std::fflush (stdout);
            ::_exit (0);
        }
        int status = 0;
        ::waitpid (child, &status, 0);
    }
}
