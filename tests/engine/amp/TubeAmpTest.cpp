/*
 * Tests the tube amplifier model: how `TubeStage::lookup` interpolates a tube table and holds its
 * end entries, the stage values a prepared amp starts from, and how `configure` maps
 * `InternalAmpSettings` onto the preamp and power stages and clamps odd values. It also checks
 * that a configuration built apart with `makeConfiguration` and handed over by
 * `applyConfiguration` replaces settings and the input filter while the stages' running state
 * stays as it was. Each test starts from `makePreparedAmp`, which sets the rate and factor before
 * `reset`.
 */
#include "engine/amp/TubeAmp.h"

#include <gtest/gtest.h>

#include <cmath>

using ZarvoTubes::tubeTables;

namespace
{
// The tube model as the amplifier node sets it up at 48 kHz: 384 kHz, factor 1, reset.
TubeAmp makePreparedAmp()
{
    // With factor 1 the stage rate is the set rate itself, which the defaults test reads back as
    // 384000.
    TubeAmp amp;
    amp.setSampleRate (384000);
    amp.setOversampling (1);
    amp.reset();
    return amp;
}

// Only the tube type and feedback low-pass are set; every other `TubeSetting` field keeps its
// default, which the power-stage checks below rely on for `vPlus` and `rk`.
TubeSetting tube (int type, double lowPassFbk = 0.0)
{
    TubeSetting t;
    t.tubeType = type;
    t.lowPassFbk = lowPassFbk;
    return t;
}
} // namespace

TEST (TubeStageLookup, PositionsAtAndBeyondTheEnds)
{
    const auto& t = tubeTables[0]; // -5..5, 200 per volt
    // With 200 points per volt from -5, input -5 + position / 200 lands on entry index `position`;
    // for example, 10.25 is the input -4.94875.
    const auto at = [&] (double position) { return TubeStage::lookup (t, -5.0 + position / 200.0); };
    const double e0 = t.entries[0], e1 = t.entries[1], last = t.entries[2000];

    EXPECT_DOUBLE_EQ (at (0.0), e0);
    // Half a step below the first entry is extrapolated along the line through entries 0 and 1,
    // while a step and a half below is held at entry 0 exactly.
    EXPECT_NEAR (at (-0.5), e0 * 1.5 - e1 * 0.5, 1e-9);
    EXPECT_EQ (at (-1.5), e0);
    EXPECT_EQ (at (-1e9), e0);
    EXPECT_EQ (at (2000.0), last);
    EXPECT_EQ (at (1e12), last);
    // A fractional position weights its two neighbours by the fraction: 10.25 gives 0.75 of entry
    // 10 and 0.25 of entry 11.
    EXPECT_NEAR (at (10.25), t.entries[10] * 0.75 + t.entries[11] * 0.25, 1e-9);

    // Nothing outside the table turns into an integer: NaN and infinities stay at the ends.
    EXPECT_EQ (TubeStage::lookup (t, std::nan ("")), e0);
    EXPECT_EQ (TubeStage::lookup (t, INFINITY), last);
    EXPECT_EQ (TubeStage::lookup (t, -INFINITY), e0);
}

TEST (TubeStageLookup, PentodeTablesReachTheirHiJustBeforeTheLastEntry)
{
    // Tables 12 to 23 run from -42 at the stored 23.8095 points per unit, so the input 42 sits at
    // 23.8095 × 84 = 1999.998, just short of entry 2000.
    for (int type = 12; type < 24; ++type)
    {
        const auto& t = tubeTables[type];
        const double position = (double) t.pointsPerUnit * (42.0 - (double) t.lo);
        EXPECT_NEAR (position, 1999.998, 0.001);
        const double frac = position - 1999;
        // With a fraction near 0.998, the result lies just above entry 2000, because the tables
        // fall strictly.
        EXPECT_NEAR (TubeStage::lookup (t, 42.0), t.entries[1999] * (1 - frac) + t.entries[2000] * frac, 1e-9);
        EXPECT_GT (TubeStage::lookup (t, 42.0), (double) t.entries[2000]);
    }
}

TEST (TubeAmpModel, StagesStartFromTheTubeDefaultsAndThePowerDefaults)
{
    auto amp = makePreparedAmp();
    EXPECT_EQ (amp.stageRate, 384000);
    // The stage loops cover every element of the arrays, including stages beyond the three in use.
    EXPECT_EQ (amp.numPreampTubes, 3);
    for (const auto& s : amp.preampStages)
    {
        EXPECT_EQ (s.tubeType, 0);
        EXPECT_EQ (s.sampleRate, 384000);
        EXPECT_EQ (s.rk, 2700.0);
        EXPECT_EQ (s.rp, 100000.0);
        EXPECT_EQ (s.vk0, 2.5);
        EXPECT_EQ (s.vPlus, 250.0);
        EXPECT_TRUE (s.feedbackOff);
        EXPECT_EQ (s.inputLowPassHz, 1000.0);
        EXPECT_EQ (s.outputHighPassHz, 30);
        EXPECT_TRUE (std::isfinite (s.feedbackRatio) && std::isfinite (s.outputOffset));
    }
    for (const auto& s : amp.powerStages)
    {
        EXPECT_EQ (s.vPlus, 468.0);
        EXPECT_EQ (s.rk, 1.0);
        EXPECT_EQ (s.vk0, 0.0);
        EXPECT_EQ (s.rp, 3400.0);
        EXPECT_EQ (s.outputHighPassHz, 10);
        EXPECT_FALSE (s.feedbackOff);
        // The power stages' feedback low-pass defaults to a one-pole at 338 Hz at the stage rate.
        EXPECT_EQ (s.feedbackFilter.a1, ZarvoFilters::OnePole::pole (338.0, 384000));
    }

    // Factor 1: the anti-alias design sits at the Nyquist frequency and stays finite.
    for (const auto& f : amp.antiAliasFilters)
        for (int i = 0; i < f.getNumSections(); ++i)
            EXPECT_TRUE (std::isfinite (f.getSection (i).b0) && std::isfinite (f.getSection (i).a1));
}

TEST (TubeAmpModel, EachPreampStageTakesItsOwnTubesTableAndLowPass)
{
    InternalAmpSettings s;
    s.amountOfPreampTubes = 2;
    s.preAmpTubes[0] = tube (3);
    s.preAmpTubes[1] = tube (7, 20000.0);
    s.powerAmpTube = tube (14, 338.0);

    auto amp = makePreparedAmp();
    amp.configure (s);

    EXPECT_EQ (amp.numPreampTubes, 2);
    EXPECT_EQ (amp.preampStages[0].tubeType, 3);
    // Without a feedback low-pass, the input low-pass comes from the table's `k`, and feedback
    // stays off.
    EXPECT_EQ (amp.preampStages[0].inputLowPassHz, (double) tubeTables[3].k);
    EXPECT_EQ (amp.preampStages[0].inputFilter.a1, ZarvoFilters::OnePole::pole (tubeTables[3].k, 384000));
    EXPECT_TRUE (amp.preampStages[0].feedbackOff);

    EXPECT_EQ (amp.preampStages[1].tubeType, 7);
    // Table 7's `k` is 6366.1978, and a non-zero `lowPassFbk` turns feedback on with its own
    // one-pole at that frequency.
    EXPECT_EQ (amp.preampStages[1].inputLowPassHz, (double) 6366.1978f);
    EXPECT_FALSE (amp.preampStages[1].feedbackOff);
    EXPECT_EQ (amp.preampStages[1].feedbackFilter.a1, ZarvoFilters::OnePole::pole (20000.0, 384000));

    // Stages past `amountOfPreampTubes` are left at their defaults.
    for (int i : { 2, 3 })
    {
        EXPECT_EQ (amp.preampStages[(size_t) i].tubeType, 0);
        EXPECT_EQ (amp.preampStages[(size_t) i].inputLowPassHz, 1000.0);
    }

    for (const auto& p : amp.powerStages)
    {
        EXPECT_EQ (p.tubeType, 14);
        EXPECT_EQ (p.inputLowPassHz, (double) tubeTables[14].k);
        // Power stages take `vPlus` and `rk` from the setting and replace their own defaults of
        // 468 and 1, but `outputHighPassHz` is not among the fields copied.
        EXPECT_EQ (p.vPlus, 250.0); // the model's, as it stands
        EXPECT_EQ (p.rk, 2700.0);
        EXPECT_EQ (p.outputHighPassHz, 10); // kept from the defaults
        EXPECT_FALSE (p.feedbackOff);
    }
}

TEST (TubeAmpModel, ModelValuesOutsideTheDataModelAreClamped)
{
    // Tube types clamp to 0..23 and preamp counts to 1..4 below, so -1 gives type 0 and 99 gives
    // four tubes.
    const struct { int type, expected; } types[] = { { -1, 0 }, { 0, 0 }, { 23, 23 }, { 24, 23 }, { 1000, 23 } };
    for (const auto& c : types)
    {
        InternalAmpSettings s;
        s.preAmpTubes[0] = tube (c.type);
        s.powerAmpTube = tube (c.type);
        auto amp = makePreparedAmp();
        amp.configure (s);
        EXPECT_EQ (amp.preampStages[0].tubeType, c.expected) << c.type;
        EXPECT_EQ (amp.powerStages[1].tubeType, c.expected) << c.type;
    }

    const struct { int count, expected; } counts[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 4, 4 }, { 5, 4 }, { 99, 4 } };
    for (const auto& c : counts)
    {
        InternalAmpSettings s;
        s.amountOfPreampTubes = c.count;
        auto amp = makePreparedAmp();
        amp.configure (s);
        EXPECT_EQ (amp.numPreampTubes, c.expected) << c.count;
    }

    // Resistances not above 0 are taken as 1, so the divisions stay finite; no feedback without a low-pass.
    InternalAmpSettings s;
    s.preAmpTubes[0].rk = 0.0;
    s.preAmpTubes[0].rp = -5.0;
    s.preAmpTubes[0].lowPassFbk = -1.0;
    s.powerAmpTube.rk = std::nan ("");
    auto amp = makePreparedAmp();
    amp.configure (s);
    EXPECT_EQ (amp.preampStages[0].rk, 1.0);
    EXPECT_EQ (amp.preampStages[0].rp, 1.0);
    EXPECT_TRUE (amp.preampStages[0].feedbackOff);
    EXPECT_EQ (amp.powerStages[0].rk, 1.0);
}

// The running state is read after 256 samples of sine, so it is no longer the reset state that a
// rebuild would bring back.
TEST (TubeAmpModel, AModelChangeKeepsTheRunningState)
{
    auto amp = makePreparedAmp();
    InternalAmpSettings s;
    s.amountOfPreampTubes = 3;
    amp.configure (s);

    std::vector<double> block (256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.3 * std::sin (0.05 * (double) i);
    amp.process (block.data(), (int) block.size());

    const double last0 = amp.preampStages[0].lastOutput;
    const double y1 = amp.powerStages[0].outputFilter.y1;

    InternalAmpSettings other;
    other.inputType = 2;
    other.preAmpTubes[0] = tube (5);
    // The configuration is built outside the amp at its stage rate and only swapped in by
    // `applyConfiguration`.
    auto config = TubeAmp::makeConfiguration (other, amp.stageRate);
    auto* newFilter = config->inputFilter.get();
    amp.applyConfiguration (*config);

    EXPECT_EQ (amp.preampStages[0].tubeType, 5);
    EXPECT_EQ (amp.preampStages[0].lastOutput, last0);
    EXPECT_EQ (amp.powerStages[0].outputFilter.y1, y1);
    // The swap leaves the old filter in the configuration, so it is freed with `config` and not
    // inside the amp.
    EXPECT_EQ (amp.inputFilter.get(), newFilter);
    EXPECT_NE (dynamic_cast<InputFilterMarshall*> (amp.inputFilter.get()), nullptr);
    EXPECT_NE (config->inputFilter, nullptr); // the old filter leaves with the configuration
}
