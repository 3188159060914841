// Measures what the processor costs: CPU time of processBlock divided by the audio time it produced
// (the real-time fraction of one core), and nanoseconds per sample, for a table of configurations.

#include "engine/StageClock.h"
#include "engine/ZarvoAudioProcessor.h"
#include "engine/convolution/UserImpulseResponseFile.h"
#include "model/ZarvoConstants.h"
#include "CallTimes.h"
#include "ReferenceGuitar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ctime>
#include <functional>
#include <vector>

// Short responses on the system's convolution and on the framework's (ShortResponseBench.cpp).
void printShortResponseTable (double seconds);
void printEditorCosts (bool quick);
void printPresetFileCosts (bool quick);
// Time and memory of one preparation at every rate (PreparationBench.cpp); forks, so it runs before JUCE starts.
void printPreparationTable (int block);
// The options for convolving whatever the calls, by response length and call size (ConvolutionBench.cpp).
void printConvolutionTable (double seconds);
// The amplifier node and its parts on their own (AmpNodeBench.cpp).
void printAmpNodeTable (double seconds, const juce::String& only);
namespace zarvo::bench
{
// Single calls while the sound changes once a second (SwitchingBench.cpp); some changes bring `userResponse`
// into the cabinet.
void printSwitchingCalls (double seconds, int runs, const std::function<bool (const std::string&)>& wanted,
                          const juce::File& userResponse);
juce::File longestUserResponse (const std::string& folder);
}

// Ten seconds of decaying noise at 48 kHz, 24 bits (the longest response the cabinet takes), written into
// `folder` unless it is there already.
juce::File zarvo::bench::longestUserResponse (const std::string& folder)
{
    const juce::File file (juce::String (folder) + "/longest-response.wav");
    if (! file.existsAsFile())
    {
        const double rate = 48000.0;
        const int length = (int) (UserImpulseResponseFile::maxSeconds * rate);
        juce::AudioBuffer<float> response (1, length);
        juce::Random random (35);
        for (int i = 0; i < length; ++i)
            response.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f * std::exp (-3.0f * (float) i / (float) rate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (response, 0, length);
    }
    return file;
}

namespace
{
using namespace zarvo::bench;

void setParameter (ZarvoAudioProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.parameterTree.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Scenario
{
    std::string name;
    std::function<void (ZarvoAudioProcessor&)> apply;
    // When set, the warm-up goes on until it holds (user files are read and loaded on other threads).
    std::function<bool (ZarvoAudioProcessor&)> ready = {};
};

struct Result
{
    double realtimeFraction;
    double nsPerSample;
};

// The block sizes a host sends: one size, or (block 0) sizes that change from call to call.
constexpr int varyingBlocks[] = { 32, 480, 64, 1024, 128, 17, 256, 512, 96, 2000, 1, 333 };

int blockSizeAt (int block, size_t index)
{
    return block > 0 ? block : varyingBlocks[index % std::size (varyingBlocks)];
}

// A processor hosted for timing: prepared with `announced` as the maximum block size (0: the block size
// itself), then sent blocks of `block` samples (0: the varying sizes) of the synthesised guitar (single notes,
// chords and palm mutes keep every stage busy).
class HostedProcessor
{
public:
    HostedProcessor (const Scenario& scenario, double sampleRate, int blockSize, int announced)
        : rate (sampleRate), block (blockSize), maximum (announced > 0 ? announced : blockSize),
          input (zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, sampleRate)),
          buffer (2, maximum)
    {
        processor.setPlayConfigDetails (2, 2, rate, maximum);
        processor.prepareToPlay (rate, maximum);
        scenario.apply (processor);

        // Warm up: let impulse responses load on the background thread and be swapped in.
        for (int i = 0; i < 10 || (scenario.ready && ! scenario.ready (processor) && i < 600); ++i)
        {
            run (rate * 0.05);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        if (scenario.ready && ! scenario.ready (processor))
            std::printf ("warning: %s did not get ready in the warm-up\n", scenario.name.c_str());
    }

    // Times every call over about `seconds` of audio with the stage clock attached: the call's time on the wall
    // clock and as the thread's CPU time (which leaves out the time the thread was not running), in
    // microseconds, and its stages' times on the wall clock in `stages` (StageClock::count per call).
    void timeCalls (double seconds, std::vector<double>& calls, std::vector<double>& cpuCalls, std::vector<double>& stages)
    {
        StageClock clock;
        processor.engineChain.stageClock = &clock;
        calls.clear();
        cpuCalls.clear();
        stages.clear();
        for (long done = 0; done < (long) (rate * seconds);)
        {
            const int n = fill();
            clock.clear();
            const double cpuStart = threadCpuSeconds();
            const auto start = StageClock::now();
            processor.processBlock (buffer, midi);
            const auto end = StageClock::now();
            cpuCalls.push_back ((threadCpuSeconds() - cpuStart) * 1.0e6);
            calls.push_back ((double) (end - start) * 1.0e-3);
            for (auto ns : clock.nanoseconds)
                stages.push_back ((double) ns * 1.0e-3);
            done += n;
        }
        processor.engineChain.stageClock = nullptr;
    }

    // CPU seconds per sample over about `seconds` of audio.
    double timeStretch (double seconds)
    {
        const double start = threadCpuSeconds();
        const double samples = run (rate * seconds);
        return (threadCpuSeconds() - start) / samples;
    }

private:
    // Runs calls until about `samples` samples have gone through; returns how many did.
    double run (double samples)
    {
        long done = 0;
        while (done < (long) samples)
        {
            const int n = fill();
            processor.processBlock (buffer, midi);
            done += n;
        }
        return (double) done;
    }

    // The next call's input; returns its length.
    int fill()
    {
        const int n = blockSizeAt (block, calls++);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, input[(position + (size_t) i) % input.size()]);
        position += (size_t) n;
        return n;
    }

    const double rate;
    const int block, maximum;
    ZarvoAudioProcessor processor;
    const std::vector<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    size_t position = 0, calls = 0;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

Result resultOf (double secondsPerSample, double rate)
{
    return { secondsPerSample * rate, secondsPerSample * 1.0e9 };
}

// Three timed stretches, the median reported: the machine's own noise (other processes, a virtual machine's
// neighbours) only ever adds time, and one disturbed stretch does not move the median.
Result measure (const Scenario& scenario, double rate, int block, double seconds, int announced = 0)
{
    HostedProcessor hosted (scenario, rate, block, announced);
    std::vector<double> stretches;
    for (int stretch = 0; stretch < 3; ++stretch)
        stretches.push_back (hosted.timeStretch (seconds / 3.0));
    return resultOf (median (stretches), rate);
}

// The same case hosted twice, announced its own block size and a larger maximum, timed in alternating
// stretches (five each, the medians reported), so that whatever else the machine does falls on both alike.
std::pair<Result, Result> measurePair (const Scenario& scenario, double rate, int block, double seconds, int announced)
{
    HostedProcessor same (scenario, rate, block, 0), large (scenario, rate, block, announced);
    std::vector<double> a, b;
    for (int stretch = 0; stretch < 5; ++stretch)
    {
        a.push_back (same.timeStretch (seconds / 5.0));
        b.push_back (large.timeStretch (seconds / 5.0));
    }
    return { resultOf (median (a), rate), resultOf (median (b), rate) };
}

void applyEverythingOn (ZarvoAudioProcessor& p)
{
    for (auto* id : { ZarvoIds::odOn, ZarvoIds::ngOn, ZarvoIds::dlyOn, ZarvoIds::reverbOn, ZarvoIds::compressorOn,
                      ZarvoIds::chorusOn, ZarvoIds::cabOn, ZarvoIds::fx })
        setParameter (p, id, 1.0f);
    setParameter (p, ZarvoIds::micsCrossfader, 0.5f); // both microphones sound
}

// Both cabinet slots on a user response of the longest length the cabinet takes, written into `folder`.
Scenario longUserResponses (const std::string& folder)
{
    const auto file = zarvo::bench::longestUserResponse (folder);
    const auto path = file.getFullPathName();
    return { "everything on, long user responses",
             [path] (ZarvoAudioProcessor& p) {
                 applyEverythingOn (p);
                 p.cabMicSettingsModel.setUserIrFile (CabMicSettingsModel::cab1, path);
                 p.cabMicSettingsModel.setUserIrFile (CabMicSettingsModel::cab2, path);
             },
             [] (ZarvoAudioProcessor& p) {
                 const auto& microphones = p.engineChain.cabSimEngine.microphones;
                 for (int slot = 0; slot < 2; ++slot)
                 {
                     const auto* user = microphones.currentUserConvolution (slot);
                     if (microphones.targetOf (slot) != CabSlotPlayback::user || ! microphones.isSettled (slot)
                         || user == nullptr || user->getCurrentIRSize() < 100000)
                         return false;
                 }
                 return true;
             } };
}

// The distribution of single calls: for each case, every call timed on the wall clock, the median, 99th and
// 99.9th percentile and the slowest, the slowest as a share of the block's duration; the same as the thread's
// CPU time; a fixed piece of work as long as the median call, timed as often (the machine's noise); then where
// the time of the slowest calls goes, stage by stage, against the median call. `runs` runs per case, each hosted afresh; the
// stage view is the run with the fastest slowest call.
void printCallTimes (const std::vector<Scenario>& scenarios, double seconds, int runs,
                     const std::function<bool (const std::string&)>& wanted)
{
    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 44100.0, 32 }, { 48000.0, 32 }, { 96000.0, 32 }, { 48000.0, 64 }, { 48000.0, 128 } };

    for (const auto& scenario : scenarios)
        for (const auto& c : cases)
        {
            const auto line = scenario.name + " " + std::to_string ((int) c.rate) + " " + std::to_string (c.block);
            if (! wanted (line))
                continue;

            const double blockMicroseconds = c.block / c.rate * 1.0e6;
            std::printf ("\n%s, %.0f Hz / %d samples (block %.0f us), %.0f s of audio per run, per call:\n",
                         scenario.name.c_str(), c.rate, c.block, blockMicroseconds, seconds);
            printCallHeader();
            std::vector<double> bestCalls, bestStages;
            double bestSlowest = 1.0e300;
            for (int run = 0; run < runs; ++run)
            {
                std::vector<double> calls, cpuCalls, stages;
                {
                    HostedProcessor hosted (scenario, c.rate, c.block, 0);
                    hosted.timeCalls (seconds, calls, cpuCalls, stages);
                }
                const double slowest = printCallRow (run + 1, "wall", calls, blockMicroseconds);
                printCallRow (run + 1, "cpu", cpuCalls, blockMicroseconds);
                printCallRow (run + 1, "fixed", timeFixedWork (quantile (calls, 0.5), calls.size()), blockMicroseconds);
                std::fflush (stdout);
                if (slowest < bestSlowest)
                {
                    bestSlowest = slowest;
                    bestCalls = std::move (calls);
                    bestStages = std::move (stages);
                }
            }

            // Every call of that run for a closer look: one line per call, its time and then its stages' times.
            writeCallsFile (line, bestCalls, bestStages);

            // The slowest 0.1 % of calls (at least five), the median of each stage over all calls, the slowest call.
            printSlowestStages (bestCalls, bestStages);
            std::fflush (stdout);
        }
}

// Where the time goes: every stage of the chain timed on its own, in chain order on the same signal, at
// 48000 Hz and 128-sample blocks, as `setUp` leaves the processor; each stage's share of one core, in %.
constexpr int stageBlock = 128;

std::vector<std::pair<std::string, double>> stageShares (const std::function<void (ZarvoAudioProcessor&)>& setUp,
                                                        double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = stageBlock;
    ZarvoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
    setUp (processor);

    auto& chain = processor.engineChain;
    const auto input = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, rate);
    juce::AudioBuffer<float> host (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;

    // Warm up through the processor itself, so responses are loaded.
    for (int i = 0; i < 10; ++i)
    {
        for (int b = 0; b < (int) (rate * 0.05 / block) + 1; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                host.copyFrom (ch, 0, input.data() + (position % (input.size() - block)), block);
            position += block;
            processor.processBlock (host, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::vector<std::pair<std::string, double>> stages;
    auto timeStage = [&stages] (size_t index, const std::string& name, auto&& work) {
        const double start = threadCpuSeconds();
        work();
        const double spent = threadCpuSeconds() - start;
        if (stages.size() <= index)
            stages.push_back ({ name, 0.0 });
        stages[index].second += spent;
    };

    const int blocks = (int) (rate * seconds / block) + 1;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            host.copyFrom (ch, 0, input.data() + (position % (input.size() - block)), block);
        position += block;
        juce::AudioBuffer<float> mono (host.getArrayOfWritePointers(), 1, block);

        size_t i = 0;
        timeStage (i++, "input stage and meter", [&] { chain.processInputStage (mono); chain.levelMeter->measureBlock (mono); });
        timeStage (i++, "pre-amp pedals", [&] { chain.preAmpEngine.process (mono); });
        // The graph's nodes in their fixed order (most have no name of their own).
        static const char* const nodeNames[] = { "gain node",   "amplifier node", "EQ bass",     "EQ middle",    "EQ treble",
                                                 "EQ presence", "ampIr slot",     "gainIr slot", "masterIr slot" };
        for (int n = 0; n < chain.nodes.size(); ++n)
        {
            auto* node = chain.nodes.getObjectPointerUnchecked (n);
            timeStage (i++, std::string ("graph: ") + (n < 9 ? nodeNames[n] : "node"),
                       [&] { node->getProcessor()->processBlock (mono, midi); });
        }
        timeStage (i++, "cabinet", [&] { chain.cabSimEngine.process (mono); });
        timeStage (i++, "chorus and delay", [&] { chain.postAmpMonoEngine.process (mono); });
        host.copyFrom (1, 0, host, 0, 0, block);
        timeStage (i++, "reverb (stereo)", [&] { chain.postAmpStereoEngine.process (host); });
    }

    const double audioSeconds = blocks * block / rate;
    for (auto& stage : stages)
        stage.second = stage.second / audioSeconds * 100.0;
    return stages;
}

// The stages of the default preset and of everything on side by side; then the rate conversion alone, timed at
// 44100 Hz with no stages between the converters.
void printStageBreakdown (double seconds)
{
    const auto plain = stageShares ([] (ZarvoAudioProcessor&) {}, seconds);
    const auto full = stageShares (applyEverythingOn, seconds);
    constexpr int block = stageBlock;
    const auto input = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, 44100.0);
    juce::MidiBuffer midi;

    // The converters alone, at the commonest rate that needs them.
    double conversion = 0.0;
    {
        ZarvoAudioProcessor converting;
        converting.setPlayConfigDetails (2, 2, 44100.0, block);
        converting.prepareToPlay (44100.0, block);
        auto noStages = [] (void*, juce::AudioBuffer<float>&, juce::MidiBuffer&) {};
        std::vector<float> work ((size_t) block);
        const int hostBlocks = (int) (44100.0 * seconds / block) + 1;
        const double start = threadCpuSeconds();
        for (int b = 0; b < hostBlocks; ++b)
        {
            std::copy (input.begin(), input.begin() + block, work.begin());
            converting.engineChain.processHostBlock (work.data(), block, midi, noStages, nullptr);
        }
        conversion = (threadCpuSeconds() - start) / (hostBlocks * block / 44100.0);
    }

    double plainTotal = 0.0, fullTotal = 0.0;
    std::printf ("\nper stage, 48000 Hz / %d samples (%% of one core):\n", block);
    std::printf ("  %-44s %14s %14s\n", "", "default preset", "everything on");
    for (size_t i = 0; i < full.size(); ++i)
    {
        const double plainShare = i < plain.size() ? plain[i].second : 0.0;
        std::printf ("  %-44s %13.3f%% %13.3f%%\n", full[i].first.c_str(), plainShare, full[i].second);
        plainTotal += plainShare;
        fullTotal += full[i].second;
    }
    std::printf ("  %-44s %13.3f%% %13.3f%%\n", "sum of stages", plainTotal, fullTotal);
    std::printf ("  %-44s %13.3f%%\n", "rate conversion alone, 44100 Hz", conversion * 100.0);
}
} // namespace

int main (int argc, char** argv)
{
    // --quick: one second per case; --only TEXT: just the cases whose line ("name rate block") holds TEXT,
    // and no stage breakdown (for a profiler); --short-responses: only the table of short responses on the
    // system's convolution and the framework's; --editor: only the editor's repaint and idle costs; --presets: only
    // what reading and writing a user preset file costs; --prepare:
    // only the preparation table; --host-maximum N: every case also prepared with a maximum of N samples (8192
    // when N is left out) and sent the same blocks, and sent blocks of changing sizes below it; --convolutions:
    // only the table of convolution options; --amp: only the amplifier node's table; --stages: only the cost of
    // every stage on its own; --calls: only the distribution of single calls' times and the stages of the slowest
    // calls, --runs N times per case (3 when left out); with ZARVO_BENCH_CALLS=FOLDER it also writes every call of
    // the run shown into a file per case there (its time, then its stages' times, in microseconds); --switching:
    // only the single calls while the model, the preset, the program or the state changes once a second, --runs N
    // times per case, --seconds S of audio per run (20, 5 with --quick; under callgrind a few changes are enough,
    // every call being counted, not timed); with ZARVO_BENCH_CALLS, each call's time after its change is last on
    // its line.
    bool quick = false, shortResponses = false, editorCosts = false, preparation = false, convolutions = false,
         ampNode = false, stagesOnly = false, callTimes = false, switching = false, presetFiles = false;
    int runs = 3;
    int hostMaximum = 0;
    double switchSeconds = 0.0;
    juce::String only;
    for (int a = 1; a < argc; ++a)
    {
        const juce::String arg (argv[a]);
        if (arg == "--quick")
            quick = true;
        else if (arg == "--only" && a + 1 < argc)
            only = argv[++a];
        else if (arg == "--short-responses")
            shortResponses = true;
        else if (arg == "--editor")
            editorCosts = true;
        else if (arg == "--presets")
            presetFiles = true;
        else if (arg == "--prepare")
            preparation = true;
        else if (arg == "--convolutions")
            convolutions = true;
        else if (arg == "--amp")
            ampNode = true;
        else if (arg == "--stages")
            stagesOnly = true;
        else if (arg == "--calls")
            callTimes = true;
        else if (arg == "--switching")
            switching = true;
        else if (arg == "--seconds" && a + 1 < argc)
            switchSeconds = juce::String (argv[++a]).getDoubleValue();
        else if (arg == "--runs" && a + 1 < argc)
            runs = std::max (1, juce::String (argv[++a]).getIntValue());
        else if (arg == "--host-maximum")
            hostMaximum = (a + 1 < argc && juce::String (argv[a + 1]).getIntValue() > 0) ? juce::String (argv[++a]).getIntValue()
                                                                                         : 8192;
    }
    const double seconds = quick ? 1.0 : 5.0;

    // Settings and preset files of a benchmark run stay out of the user's home, and go when the run ends.
    struct TemporaryHome
    {
        ~TemporaryHome()
        {
            std::error_code ignored;
            if (! path.empty())
                std::filesystem::remove_all (path, ignored);
        }
        std::string path;
    } home;
    char folderTemplate[] = "/tmp/zarvo-bench-home-XXXXXX";
    if (const char* made = ::mkdtemp (folderTemplate))
    {
        home.path = made;
        ::setenv ("HOME", made, 1);
        ::setenv ("XDG_CONFIG_HOME", (home.path + "/.config").c_str(), 1);
    }

    if (preparation)
    {
        printPreparationTable (8192);
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;
    juce::Logger::setCurrentLogger (&silent);

    if (presetFiles)
    {
        printPresetFileCosts (quick);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (editorCosts)
    {
        printEditorCosts (quick);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (stagesOnly)
    {
        printStageBreakdown (seconds);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (ampNode)
    {
        printAmpNodeTable (quick ? 0.5 : 2.0, only);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (convolutions)
    {
        printConvolutionTable (quick ? 0.1 : 0.3);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (shortResponses)
    {
        printShortResponseTable (quick ? 0.05 : 0.2);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    std::vector<Scenario> scenarios;
    scenarios.push_back ({ "default preset", [] (ZarvoAudioProcessor&) {} });
    scenarios.push_back ({ "everything on", applyEverythingOn });
    {
        ZarvoAudioProcessor probe;
        for (int m = 0; m < (int) probe.ampModelList.amps.size(); ++m)
            scenarios.push_back ({ "model " + std::to_string (m) + " " + probe.ampModelList.amps[(size_t) m]->name.toStdString()
                                       + " full drive",
                                   [m] (ZarvoAudioProcessor& p) {
                                       p.ampModelList.currentAmpIndex.store (m);
                                       p.settingChanged();
                                       setParameter (p, ZarvoIds::drive, 1.0f);
                                   } });
    }

    const double rates[] = { 44100.0, 48000.0 };
    const int blocks[] = { 32, 64, 128, 256, 512, 1024 };
    const auto wanted = [&only] (const std::string& line) { return only.isEmpty() || juce::String (line).contains (only); };

    if (switching)
    {
        printSwitchingCalls (switchSeconds > 0.0 ? switchSeconds : (quick ? 5.0 : 20.0), runs, wanted,
                             zarvo::bench::longestUserResponse (home.path));
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (callTimes)
    {
        auto callScenarios = std::vector<Scenario> (scenarios.begin(), scenarios.begin() + 2);
        callScenarios.push_back (longUserResponses (home.path));
        callScenarios.push_back ({ "everything on, tuner shown", [] (ZarvoAudioProcessor& p) {
                                      applyEverythingOn (p);
                                      p.tunerActive.store (true);
                                  } });
        printCallTimes (callScenarios, quick ? 5.0 : 20.0, runs, wanted);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    if (hostMaximum > 0)
    {
        // Each case as a host that announces the block it sends, against one that announces hostMaximum;
        // then blocks of changing sizes (32 to 2000, and 1) below hostMaximum.
        std::printf ("%-40s %8s %7s %12s %12s %7s %10s\n", "case", "rate", "block", "announced", "of maximum",
                     "ratio", "ns/sample");
        double worstRatio = 0.0;
        for (const auto& scenario : scenarios)
            for (double rate : rates)
            {
                std::map<int, double> matched;
                for (int block : blocks)
                {
                    if (! wanted (scenario.name + " " + std::to_string ((int) rate) + " " + std::to_string (block)))
                        continue;
                    const auto [same, large] = measurePair (scenario, rate, block, seconds, hostMaximum);
                    matched[block] = same.realtimeFraction;
                    const double ratio = large.realtimeFraction / same.realtimeFraction;
                    worstRatio = std::max (worstRatio, ratio);
                    std::printf ("%-40s %8.0f %7d %11.2f%% %11.2f%% %7.2f %10.1f\n", scenario.name.c_str(), rate, block,
                                 same.realtimeFraction * 100.0, large.realtimeFraction * 100.0, ratio, large.nsPerSample);
                    std::fflush (stdout);
                }
                if (wanted (scenario.name + " " + std::to_string ((int) rate) + " varying"))
                {
                    const auto varying = measure (scenario, rate, 0, seconds, hostMaximum);
                    std::printf ("%-40s %8.0f %7s %12s %11.2f%% %7s %10.1f\n", scenario.name.c_str(), rate, "varying", "",
                                 varying.realtimeFraction * 100.0, "", varying.nsPerSample);
                }
                if (matched.count (32) && matched.count (512))
                    std::printf ("%-40s %8.0f  32-sample blocks cost %.2f times 512-sample blocks\n", scenario.name.c_str(),
                                 rate, matched[32] / matched[512]);
                std::fflush (stdout);
            }
        std::printf ("\nsummary: the largest cost with a maximum of %d against the maximum equal to the block: %.2f times\n",
                     hostMaximum, worstRatio);
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    std::printf ("%-40s %8s %6s %12s %10s\n", "case", "rate", "block", "realtime %", "ns/sample");
    double worst = 0.0, headline = -1.0;
    for (const auto& scenario : scenarios)
        for (double rate : rates)
            for (int block : blocks)
            {
                const auto line = scenario.name + " " + std::to_string ((int) rate) + " " + std::to_string (block);
                if (! wanted (line))
                    continue;
                const auto r = measure (scenario, rate, block, seconds);
                std::printf ("%-40s %8.0f %6d %11.2f%% %10.1f\n", scenario.name.c_str(), rate, block,
                             r.realtimeFraction * 100.0, r.nsPerSample);
                std::fflush (stdout);
                worst = std::max (worst, r.realtimeFraction);
                if (scenario.name == "everything on" && rate == 48000.0 && block == 128)
                    headline = r.realtimeFraction;
            }

    std::printf ("\nsummary: everything on at 48000 Hz / 128 samples: %.2f%% of one core; worst case %.2f%%\n",
                 headline * 100.0, worst * 100.0);
    if (only.isEmpty())
        printStageBreakdown (seconds);
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
