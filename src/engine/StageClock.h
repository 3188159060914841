#pragma once

#include <array>
#include <cstdint>
#include <ctime>

// Where the time of single calls goes, stage by stage, for the benchmark's view of the slowest calls. The
// engine chain holds a pointer to one, null unless a benchmark attaches a clock: without it each stage
// boundary costs one test of that pointer.
struct StageClock
{
    enum Stage
    {
        tuner,
        rateConversion,
        inputStage,
        preAmpPedals,
        gainNode,
        ampNode,
        eqBass,
        eqMiddle,
        eqTreble,
        eqPresence,
        ampIrSlot,
        gainIrSlot,
        masterIrSlot,
        cabinet,
        chorusAndDelay,
        reverb,
        rest,
        count
    };

    static constexpr int graphNodes = masterIrSlot - gainNode + 1;

    static const char* name (int stage) noexcept
    {
        static const char* const names[count] = { "tuner",         "rate conversion", "input stage and meter",
                                                  "pre-amp pedals", "gain node",       "amplifier node",
                                                  "EQ bass",       "EQ middle",       "EQ treble",
                                                  "EQ presence",   "ampIr slot",      "gainIr slot",
                                                  "masterIr slot", "cabinet",         "chorus and delay",
                                                  "reverb",        "mute, bypass, MIDI" };
        return stage >= 0 && stage < count ? names[stage] : "";
    }

    static std::int64_t now() noexcept
    {
        timespec ts {};
        clock_gettime (CLOCK_MONOTONIC, &ts);
        return (std::int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
    }

    void clear() noexcept { nanoseconds.fill (0); }

    std::array<std::int64_t, count> nanoseconds {};
};

// Adds the time since its start, or since its last lap, to a stage of the clock (when there is one).
class StageLap
{
public:
    explicit StageLap (StageClock* clockToUse) noexcept
        : clock (clockToUse), last (clockToUse != nullptr ? StageClock::now() : 0)
    {
    }

    void operator() (int stage) noexcept
    {
        if (clock == nullptr)
            return;
        const auto t = StageClock::now();
        clock->nanoseconds[(size_t) stage] += t - last;
        last = t;
    }

    // Starts counting afresh: the time since the last lap was counted elsewhere.
    void restart() noexcept
    {
        if (clock != nullptr)
            last = StageClock::now();
    }

private:
    StageClock* const clock;
    std::int64_t last;
};
