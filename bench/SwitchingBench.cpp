// Single calls while the sound changes. A host plays the processor in real time (on an audio thread of its own,
// paced by the clock as a sound card paces it) while once a second the sound changes in one way: a model chosen
// in the top bar, a preset chosen within a model, a program change arriving with a block's MIDI, or a state
// restored (also in turn with and without the longest user response in both cabinet slots). The message thread
// makes each change between two calls and runs the jobs the changes post, as in use.
// Every call is timed, with its stages; the calls in the half second after each change are also shown apart.
// Run: build/bench/ZarvoBench --switching [--quick] [--runs N] [--only TEXT]
//
// Under valgrind's callgrind the audio thread is paced 25 times slower than real time, and each call becomes a part
// of the profile of its own, named after the call; with
// --separate-threads=yes the audio thread's parts count each call's instructions, which no other work on the
// machine can disturb. bench/switch_instructions.py runs that and sums it up.

#include "CallTimes.h"
#include "ReferenceGuitar.h"
#include "engine/StageClock.h"
#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
    #include <valgrind/callgrind.h>
    #define ZARVO_BENCH_CALLGRIND 1
#else
    #define ZARVO_BENCH_CALLGRIND 0
#endif

namespace zarvo::bench
{
namespace
{
constexpr double changeEverySeconds = 1.0;
constexpr double afterChangeSeconds = 0.5;
constexpr double callgrindSlowdown = 25.0;

long threadPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

bool underValgrind()
{
#if ZARVO_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// One way of changing the sound, made for the k-th time (k from 0).
struct Change
{
    std::string name;
    // Message thread, between two calls.
    std::function<void (ZarvoAudioProcessor&, int k)> make;
    // Or else: the program number that arrives with the MIDI of the first call at the change's time.
    std::function<int (int k)> program;
};

std::vector<Change> makeChanges (const juce::File& userResponse)
{
    // The models, their presets, and a state of each model with another preset than its first, saved by a processor
    // that plays nothing (so that its changes take effect at once).
    ZarvoAudioProcessor probe;
    const int models = (int) probe.ampModelList.amps.size();
    std::vector<int> presetCounts;
    std::vector<juce::MemoryBlock> states;
    for (int m = 0; m < models; ++m)
    {
        const auto& model = probe.ampModelList.amps[(size_t) m];
        presetCounts.push_back (std::max (1, (int) model->presets.size()));
        probe.ampModelList.currentAmpIndex = m;
        probe.settingChanged();
        model->currentPresetIndex = (m + 1) % presetCounts.back();
        probe.presetChanged();
        states.emplace_back();
        probe.getStateInformation (states.back());
    }

    // The same with both cabinet slots on the user's response, heard through both microphones.
    std::vector<juce::MemoryBlock> userStates;
    for (int m = 0; m < models; ++m)
    {
        probe.setStateInformation (states[(size_t) m].getData(), (int) states[(size_t) m].getSize());
        for (auto slot : { CabMicSettingsModel::cab1, CabMicSettingsModel::cab2 })
            probe.cabMicSettingsModel.setUserIrFile (slot, userResponse.getFullPathName());
        if (auto* crossfader = probe.parameterTree.getParameter (ZarvoIds::micsCrossfader))
            crossfader->setValueNotifyingHost (0.5f);
        userStates.emplace_back();
        probe.getStateInformation (userStates.back());
    }

    std::vector<Change> changes;
    changes.push_back ({ "model change (top bar)",
                         [models] (ZarvoAudioProcessor& p, int k) {
                             // What the top bar does when a model is chosen.
                             p.forgetRestoredPresetNr();
                             p.chooseModel ((k + 1) % models);
                         },
                         {} });
    changes.push_back ({ "preset change within a model",
                         [] (ZarvoAudioProcessor& p, int k) {
                             const auto model = p.getCurrentSoundSettings();
                             model->currentPresetIndex = (k + 1) % std::max (1, (int) model->presets.size());
                             p.presetChanged();
                         },
                         {} });
    changes.push_back ({ "program change (MIDI)", {}, [models, presetCounts] (int k) {
                            const int m = (k + 1) % models;
                            return 10 * m + k % std::min (10, presetCounts[(size_t) m]);
                        } });
    changes.push_back ({ "state restore",
                         [models, states] (ZarvoAudioProcessor& p, int k) {
                             const auto& state = states[(size_t) ((k + 1) % models)];
                             p.setStateInformation (state.getData(), (int) state.getSize());
                         },
                         {} });
    changes.push_back ({ "state restore, user responses",
                         [models, states, userStates] (ZarvoAudioProcessor& p, int k) {
                             // In turn: a state whose cabinet plays the user's response, and one on built-in cabinets.
                             const auto& state = (k % 2 == 0 ? userStates : states)[(size_t) ((k / 2 + 1) % models)];
                             p.setStateInformation (state.getData(), (int) state.getSize());
                         },
                         {} });
    return changes;
}

struct Run
{
    std::vector<double> calls, cpuCalls, stages;
    bool realTimePriority = false;
    // Per call: the page faults the thread took in it (memory touched for the first time, or given back).
    std::vector<double> faults;
    // Per call: milliseconds from the last change to the call's start (negative before the first change).
    std::vector<double> sinceChange;
};

// One run: the processor prepared for `block` samples at `rate`, played from its default preset for `seconds`,
// with the change made at 0.5 s and every changeEverySeconds after.
Run play (const Change& change, double rate, int block, double seconds)
{
    const bool callgrind = underValgrind();
    ZarvoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);

    const auto input = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t inputPosition = 0;
    const auto fill = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, input[(inputPosition + (size_t) i) % input.size()]);
        inputPosition += (size_t) block;
    };

    // Warm up on this thread: responses load and are swapped in, the preparation's mute passes.
    for (int i = 0; i < 10; ++i)
    {
        for (int b = 0; b < (int) (rate * 0.05) / block + 1; ++b)
        {
            fill();
            processor.processBlock (buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    Run run;
    const long total = (long) (rate * seconds);
    const long period = std::lround (rate * changeEverySeconds);
    const long firstChange = period / 2;
    std::atomic<int> changesDue { 0 }, changesMade { 0 };
    std::atomic<bool> finished { false };
    bool realTimePriority = false;

    std::thread audio ([&] {
        // As a host's audio thread: ahead of the process's other threads (when the system allows it).
        sched_param priority {};
        priority.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        realTimePriority = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
        StageClock clock;
        if (! callgrind)
            processor.engineChain.stageClock = &clock;
        const auto start = std::chrono::steady_clock::now();
        int nextChange = 0;
        long lastChangeAt = -1;
        long position = 0;
        for (size_t call = 0; position < total; ++call)
        {
            if (position >= firstChange + nextChange * period)
            {
                if (change.program)
                {
                    midi.addEvent (juce::MidiMessage::programChange (1, change.program (nextChange)), 0);
                }
                else
                {
                    // The message thread makes the change between this call and the last.
                    changesDue = nextChange + 1;
                    while (changesMade.load() <= nextChange)
                        std::this_thread::sleep_for (std::chrono::microseconds (50));
                }
                lastChangeAt = position;
                ++nextChange;
            }
            const double since = lastChangeAt < 0 ? -1.0 : (double) (position - lastChangeAt) / rate * 1000.0;

            // Under callgrind everything runs some fifty times slower: the audio is paced that much slower too, so
            // that the other threads (reading and building responses) keep up with it as they do in real time.
            const double pace = callgrind ? callgrindSlowdown : 1.0;
            std::this_thread::sleep_until (start + std::chrono::duration<double> ((double) position / rate * pace));

            fill();
            clock.clear();
            const long faultsBefore = threadPageFaults();
            const double cpuStart = threadCpuSeconds();
#if ZARVO_BENCH_CALLGRIND
            CALLGRIND_ZERO_STATS;
#endif
            const auto wallStart = StageClock::now();
            processor.processBlock (buffer, midi);
            const auto wallEnd = StageClock::now();
#if ZARVO_BENCH_CALLGRIND
            if (callgrind)
            {
                char label[200];
                std::snprintf (label, sizeof (label), "switchcall %s|%d|%d|%zu|%d|%.3f", change.name.c_str(), (int) rate,
                               block, call, nextChange - 1, since);
                CALLGRIND_DUMP_STATS_AT (label);
            }
#endif
            const double cpuEnd = threadCpuSeconds();
            const long faultsAfter = threadPageFaults();
            midi.clear();
            run.calls.push_back ((double) (wallEnd - wallStart) * 1.0e-3);
            run.cpuCalls.push_back ((cpuEnd - cpuStart) * 1.0e6);
            for (auto ns : clock.nanoseconds)
                run.stages.push_back ((double) ns * 1.0e-3);
            run.sinceChange.push_back (since);
            run.faults.push_back ((double) (faultsAfter - faultsBefore));
            position += block;
        }
        processor.engineChain.stageClock = nullptr;
        finished = true;
    });

    // The message thread: the changes when they are due, and the jobs they post.
    while (! finished.load())
    {
        if (changesMade.load() < changesDue.load())
        {
            change.make (processor, changesMade.load());
            ++changesMade;
        }
        else
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
    }
    audio.join();
    run.realTimePriority = realTimePriority;
    return run;
}

std::vector<double> afterChanges (const std::vector<double>& values, const Run& run)
{
    std::vector<double> selected;
    for (size_t i = 0; i < values.size() && i < run.sinceChange.size(); ++i)
        if (run.sinceChange[i] >= 0.0 && run.sinceChange[i] < afterChangeSeconds * 1000.0)
            selected.push_back (values[i]);
    return selected;
}

// The slowest calls of a run by `measure` (wall clock or CPU time): both times, when they came after the change,
// the page faults in them, and the two stages that took most of their time.
void printSlowestCalls (const Run& run, const std::vector<double>& measure, const char* what, size_t count)
{
    std::vector<size_t> order (measure.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return measure[a] > measure[b]; });
    std::printf ("  slowest calls of that run by %s (wall us, cpu us; ms after the change; page faults; the two "
                 "largest stages, wall us):\n",
                 what);
    for (size_t k = 0; k < std::min (count, order.size()); ++k)
    {
        const size_t i = order[k];
        std::vector<int> stageOrder (StageClock::count);
        for (int s = 0; s < StageClock::count; ++s)
            stageOrder[(size_t) s] = s;
        const auto stageTime = [&] (int s) { return run.stages[i * StageClock::count + (size_t) s]; };
        std::sort (stageOrder.begin(), stageOrder.end(), [&] (int a, int b) { return stageTime (a) > stageTime (b); });
        std::printf ("    %9.1f %9.1f  %8.1f ms %6.0f   %s %.1f, %s %.1f\n", run.calls[i], run.cpuCalls[i],
                     run.sinceChange[i], run.faults[i], StageClock::name (stageOrder[0]), stageTime (stageOrder[0]),
                     StageClock::name (stageOrder[1]), stageTime (stageOrder[1]));
    }
}
} // namespace

void printSwitchingCalls (double seconds, int runs, const std::function<bool (const std::string&)>& wanted,
                          const juce::File& userResponse)
{
    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 48000.0, 32 }, { 44100.0, 64 }, { 96000.0, 32 }, { 48000.0, 128 } };
    const bool callgrind = underValgrind();

    for (const auto& change : makeChanges (userResponse))
        for (const auto& c : cases)
        {
            const auto line = change.name + " " + std::to_string ((int) c.rate) + " " + std::to_string (c.block);
            if (! wanted (line))
                continue;

            const double blockMicroseconds = c.block / c.rate * 1.0e6;
            std::printf ("\n%s, %.0f Hz / %d samples (block %.0f us), a change every %.0f s from 0.5 s on, %.0f s of "
                         "audio per run, per call:\n",
                         change.name.c_str(), c.rate, c.block, blockMicroseconds, changeEverySeconds, seconds);
            if (callgrind)
            {
                play (change, c.rate, c.block, seconds);
                std::printf ("  (counted by callgrind)\n");
                continue;
            }

            printCallHeader();
            Run best;
            double bestSlowest = 1.0e300;
            std::vector<std::vector<double>> afterRows;
            for (int r = 0; r < runs; ++r)
            {
                auto run = play (change, c.rate, c.block, seconds);
                if (r == 0 && ! run.realTimePriority)
                    std::printf ("  (the audio thread did not get a real-time priority: other threads may hold it up)\n");
                const double slowest = printCallRow (r + 1, "wall", run.calls, blockMicroseconds);
                printCallRow (r + 1, "cpu", run.cpuCalls, blockMicroseconds);
                printCallRow (r + 1, "fixed", timeFixedWork (quantile (run.calls, 0.5), run.calls.size()), blockMicroseconds);
                afterRows.push_back (afterChanges (run.calls, run));
                std::fflush (stdout);
                if (slowest < bestSlowest)
                {
                    bestSlowest = slowest;
                    best = std::move (run);
                }
            }

            std::printf ("  the calls of the %.1f s after each change:\n", afterChangeSeconds);
            for (size_t r = 0; r < afterRows.size(); ++r)
                printCallRow ((int) r + 1, "wall", afterRows[r], blockMicroseconds);

            writeCallsFile ("switching " + line, best.calls, best.stages, { best.sinceChange, best.cpuCalls, best.faults });
            printSlowestCalls (best, best.calls, "wall clock", 6);
            printSlowestCalls (best, best.cpuCalls, "CPU time", 6);
            printSlowestStages (best.calls, best.stages);
            std::fflush (stdout);
        }
}
} // namespace zarvo::bench
