#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include "engine/cabinet/ImpulseResponseLookup.h"
#include "model/ZarvoConstants.h"
#include "support/WavFixtures.h"

#include <random>

namespace
{
using zarvo::test::AllocationCounter;

// Guitar-like test input: decaying plucks over a little noise, deterministic.
std::vector<float> makeInput (int samples, double rate)
{
    std::mt19937 rng (1234);
    std::normal_distribution<float> noise (0.0f, 0.001f);
    std::vector<float> x ((size_t) samples);
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        const int note = (int) (t * 4.0) % 6;
        const double local = std::fmod (t, 0.25);
        x[(size_t) i] = (float) (0.25 * std::exp (-local * 6.0) * std::sin (2.0 * juce::MathConstants<double>::pi * notes[note] * t))
                        + noise (rng);
    }
    return x;
}

const char* const allSwitches[] = { ZarvoIds::odOn, ZarvoIds::ngOn, ZarvoIds::dlyOn, ZarvoIds::reverbOn,
                                    ZarvoIds::compressorOn, ZarvoIds::chorusOn, ZarvoIds::cabOn };

// A host setting: the rate and the block size sent; with `announced` set, preparation announces that maximum
// and the blocks sent vary below it (block 0: the sizes of `varyingBlocks` in turn, among them a call of no
// samples, which VST3 hosts send to hand over parameter changes and MIDI).
struct Config
{
    double rate;
    int block;
    int announced = 0;

    int preparedBlock() const { return announced > 0 ? announced : block; }
};

constexpr int varyingBlocks[] = { 32, 1, 64, 0, 17, 512, 128, 1024, 3, 256, 8192, 96, 2000 };

int blockSizeAt (const Config& c, int index)
{
    return c.block > 0 ? c.block : varyingBlocks[(size_t) index % std::size (varyingBlocks)];
}

void PrintTo (const Config& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.block << " samples";
    if (c.announced > 0)
        *os << " of at most " << c.announced;
}

// Which blocks go through the host's bypass.
enum class Bypass
{
    never,
    everyOtherTwentyBlocks
};

class RealtimeSafetyTest : public zarvo::test::ProcessorFixture, public ::testing::WithParamInterface<Config>
{
protected:
    // Runs `blocks` blocks and returns how many allocations and frees processBlock (or the bypassed
    // processing) made; MIDI controller messages ride along in every block. With `switching`, program changes
    // ride along too, and the message thread runs their jobs and changes model and preset itself between blocks.
    // `betweenBlocks`, when set, runs after every block (on the message thread, as a user's or host's changes
    // would).
    std::pair<long, long> processCounted (const std::vector<float>& input, int blocks, size_t& position,
                                          bool switching = false, Bypass bypass = Bypass::never)
    {
        const auto config = GetParam();
        const int channels = processor->getTotalNumOutputChannels();
        juce::AudioBuffer<float> buffer (channels, config.preparedBlock());
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        long allocations = 0, frees = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const int block = blockSizeAt (config, b);
            buffer.setSize (channels, block, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, input[(position + (size_t) i) % input.size()]);
            position += (size_t) block;
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, (b * 5) % 128), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (2, 11, (b * 3) % 128), block / 2);
            if (switching && b % 16 == 3)
                midi.addEvent (juce::MidiMessage::programChange (1, programs[(size_t) (b / 16) % std::size (programs)]), std::max (block - 1, 0));

            const bool bypassed = bypass == Bypass::everyOtherTwentyBlocks && (b / 20) % 2 == 1;
            AllocationCounter::arm();
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            AllocationCounter::disarm();
            allocations += AllocationCounter::allocations();
            frees += AllocationCounter::frees();

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ADD_FAILURE() << "non-finite output at block " << b;

            if (switching && b % 16 == 7)
                processor->runPendingProgramChanges(); // what the message thread's timer does
            if (switching && b % 16 == 11)
                switchModelAndPreset (b / 16);
            if (betweenBlocks)
                betweenBlocks (b);
        }
        return { allocations, frees };
    }

    // What the cabinet view and restored states do to the slots, one change every eight blocks: user files,
    // bypass, cabinets and microphones, both slots at once; the message thread then delivers the model's
    // notifications and the files' reads, and the slots crossfade while the next blocks are counted.
    void changeCabinetSlots (int block)
    {
        if (block % 8 != 0)
            return;
        auto& cab = processor->cabMicSettingsModel;
        const auto first = CabMicSettingsModel::cab1, second = CabMicSettingsModel::cab2;
        switch ((block / 8) % 8)
        {
            case 0: cab.setUserIrFile (first, userFile); break;
            case 1: cab.setBypassed (first); break;
            case 2: cab.selectUserIr (first); break;
            case 3: cab.setCabIndex (first, (block / 64) % juce::jmax (1, cab.getNumCabs())); break;
            case 4: cab.setCurrentMicIndex (first, (block / 64) % 2); break;
            case 5: cab.setUserIrFile (second, userFile); break;
            case 6:
            {
                auto saved = cab.writeUserCabSettings();
                for (auto* setting : saved->getChildWithTagNameIterator (CabMicSettingsModel::cabSettingTag))
                    setting->setAttribute ("cabState", (block / 64) % 3);
                cab.readUserCabSettings (saved.get());
                break;
            }
            default: cab.setBypassed (second); break;
        }
        zarvo::test::pumpMessages (2);
    }

    // What a player's pedals, a host's automation and a host restoring its project do between blocks: every
    // switch thrown in turn, one every three blocks, so that fades start, end and turn round under way, and
    // every forty blocks a saved state restored (starting the amplifier's designed mute).
    void throwSwitches (int block)
    {
        static const char* const switches[] = { ZarvoIds::ngOn, ZarvoIds::compressorOn, ZarvoIds::odOn, ZarvoIds::chorusOn,
                                                ZarvoIds::dlyOn, ZarvoIds::reverbOn, ZarvoIds::cabOn, ZarvoIds::fx };
        if (block % 3 == 0)
        {
            const auto* id = switches[(size_t) (block / 3) % std::size (switches)];
            setParameter (id, processor->parameterTree.getRawParameterValue (id)->load() > 0.5f ? 0.0f : 1.0f);
        }
        if (block % 40 == 20)
        {
            const auto& state = savedStates[(size_t) (block / 40) % savedStates.size()];
            processor->setStateInformation (state.getData(), (int) state.getSize());
        }
    }

    std::function<void (int)> betweenBlocks;
    juce::String userFile;
    std::vector<juce::MemoryBlock> savedStates;

    // What the top bar does: a model change, then a preset change.
    void switchModelAndPreset (int step)
    {
        const int models = (int) processor->ampModelList.amps.size();
        if (models == 0)
            return;
        processor->ampModelList.currentAmpIndex.store ((step * 3 + 1) % models);
        processor->settingChanged();
        processor->setPresetUiToNotSet();
        if (auto model = processor->getCurrentSoundSettings(); model != nullptr && ! model->presets.empty())
            model->currentPresetIndex = step % (int) model->presets.size();
        processor->presetChanged();
    }

    // Controllers of every block drive mapped parameters.
    void mapControllers()
    {
        auto& mappings = processor->midiState.midiMappings;
        mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::drive), 7, 1);
        mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::reverbMix), 11, 0);
        mappings.changeOrAdd (processor->parameterTree.getParameter (ZarvoIds::odOn), 11, 2);
    }

    // Lines other than those of the program-change jobs, which run on the message thread.
    static juce::StringArray nonProgramChangeLines()
    {
        juce::StringArray lines;
        for (const auto& line : zarvo::test::logger().lines())
            if (! line.startsWith ("ProgramChange: "))
                lines.add (line);
        return lines;
    }

    static constexpr int programs[] = { 0, 12, 23, 31, 45, 127, 2 };

    // About `seconds` of audio in blocks of the configured sizes.
    int blocksFor (double seconds) const
    {
        const auto config = GetParam();
        long samples = 0;
        int blocks = 0;
        while (samples < (long) (config.rate * seconds))
            samples += blockSizeAt (config, blocks++);
        return std::max (blocks, 1);
    }

    void warmUp (const std::vector<float>& input, size_t& position)
    {
        // Let background loads (impulse responses) finish and be swapped in.
        for (int i = 0; i < 10; ++i)
        {
            processCounted (input, blocksFor (0.1), position);
            zarvo::test::pumpMessages (20);
        }
    }
};
} // namespace

TEST_P (RealtimeSafetyTest, ProcessBlockNeitherAllocatesNorLogs)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    const auto config = GetParam();
    prepare (config.rate, config.preparedBlock());
    const auto input = makeInput ((int) config.rate * 2, config.rate);
    size_t position = 0;

    struct Scenario
    {
        const char* name;
        std::function<void()> apply;
        bool switching = false;
        Bypass bypass = Bypass::never;
    };
    std::vector<Scenario> scenarios;
    scenarios.push_back ({ "default preset", [] {} });
    scenarios.push_back ({ "everything on", [this] {
                              for (auto* id : allSwitches)
                                  setParameter (id, 1.0f);
                              setParameter (ZarvoIds::micsCrossfader, 0.5f);
                          } });
    const int models = (int) processor->ampModelList.amps.size();
    for (int m = 0; m < models; ++m)
        scenarios.push_back ({ "model at full drive", [this, m] {
                                  processor->ampModelList.currentAmpIndex.store (m);
                                  processor->settingChanged();
                                  setParameter (ZarvoIds::drive, 1.0f);
                                  setParameter (ZarvoIds::master, 1.0f);
                              } });
    // With the tuner panel shown every block also feeds the pitch analysis; it stays on from here.
    scenarios.push_back ({ "mapped controllers, tuner shown", [this] {
                              mapControllers();
                              processor->tunerActive.store (true);
                          } });
    scenarios.push_back ({ "program, model and preset changes between blocks", [] {}, true });
    scenarios.push_back ({ "cabinet slot changes between blocks", [this] {
                              // A built-in cabinet response, saved as the user's file.
                              int size = 0;
                              const char* data = findEmbeddedImpulseResponse (processor->cabMicSettingsModel.cabs[0]->mics[0]->irFiles[1], size);
                              ASSERT_NE (data, nullptr);
                              userFile = zarvo::test::writeTempFile (juce::MemoryBlock (data, (size_t) size), "realtime-user.wav").getFullPathName();
                              setParameter (ZarvoIds::micsCrossfader, 0.5f);
                              betweenBlocks = [this] (int block) { changeCabinetSlots (block); };
                          } });
    scenarios.push_back ({ "every switch thrown between blocks, and states restored", [this] {
                              // Two saved states: the one the scenarios before left, and the third model's second preset.
                              savedStates.resize (2);
                              processor->getStateInformation (savedStates[0]);
                              processor->runProgramChange (21);
                              processor->getStateInformation (savedStates[1]);
                              betweenBlocks = [this] (int block) { throwSwitches (block); };
                          } });
    // The host's bypass keeps the road running and its MIDI applying, fades at every switch, and plays the
    // delayed input alone once a fade has ended.
    scenarios.push_back ({ "bypass switched every twenty blocks, with program, model and preset changes", [] {}, true,
                           Bypass::everyOtherTwentyBlocks });

    for (auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        scenario.apply();
        warmUp (input, position);

        zarvo::test::logger().clear();
        const auto [allocations, frees] = processCounted (input, blocksFor (1.0), position, scenario.switching,
                                                          scenario.bypass);
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
        EXPECT_EQ (nonProgramChangeLines().size(), 0) << nonProgramChangeLines().joinIntoString ("\n");
        betweenBlocks = nullptr;
        if (scenario.switching)
            EXPECT_GT (zarvo::test::logger().countStartingWith ("ProgramChange: "), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (HostSettings, RealtimeSafetyTest,
                          ::testing::Values (Config { 44100.0, 32 }, Config { 44100.0, 64 }, Config { 44100.0, 128 },
                                             Config { 44100.0, 256 }, Config { 44100.0, 512 }, Config { 44100.0, 1024 },
                                             Config { 48000.0, 32 }, Config { 48000.0, 64 }, Config { 48000.0, 128 },
                                             Config { 48000.0, 256 }, Config { 48000.0, 512 }, Config { 48000.0, 1024 },
                                             // Hosts announce a large maximum and send smaller, changing blocks.
                                             Config { 44100.0, 0, 8192 }, Config { 48000.0, 0, 8192 },
                                             Config { 96000.0, 0, 8192 }, Config { 48000.0, 32, 8192 }),
                          [] (const auto& info) {
                              const auto& c = info.param;
                              return std::to_string ((int) c.rate) + "_" + (c.block > 0 ? std::to_string (c.block) : "varying")
                                     + (c.announced > 0 ? "_of_" + std::to_string (c.announced) : "");
                          });

TEST (AllocationCounterTest, CountsOnlyWhileArmedOnThisThread)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP();
    AllocationCounter::arm();
    // The compiler may drop a new/delete pair it can see through: keep the pointers observable.
    auto* p = new int (3);
    asm volatile ("" : : "g"(p) : "memory");
    delete p;
    void* m = std::malloc (16);
    asm volatile ("" : : "g"(m) : "memory");
    std::free (m);
    AllocationCounter::disarm();
    EXPECT_EQ (AllocationCounter::allocations(), 2);
    EXPECT_EQ (AllocationCounter::frees(), 2);
}
