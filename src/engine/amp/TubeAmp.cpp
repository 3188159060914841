#include "engine/amp/TubeAmp.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using ZarvoTubes::tubeTables;

namespace
{
// The curves' integrals at every entry, made once (the first tube model made fills them, never the audio
// thread): cumulative[t][i] = the integral of table t from position 0 to position i. And the same curves
// piece by piece for the sample loop: between entries i and i + 1 (and from -1 to 0, for i = 0) the curve is
// value + slope·f and its integral from position 0 integral + f·(value + halfSlope·f), at f = position − i.
struct TableIntegrals
{
    TableIntegrals()
    {
        for (int t = 0; t < ZarvoTubes::numTubeTables; ++t)
        {
            const auto& e = tubeTables[t].entries;
            cumulative[(size_t) t][0] = 0.0;
            for (int i = 1; i < ZarvoTubes::tubeTableSize; ++i)
                cumulative[(size_t) t][(size_t) i] = cumulative[(size_t) t][(size_t) i - 1] + 0.5 * ((double) e[i - 1] + (double) e[i]);

            for (int i = 0; i < ZarvoTubes::tubeTableSize; ++i)
            {
                const double value = e[i], next = i + 1 < ZarvoTubes::tubeTableSize ? e[i + 1] : e[i];
                pieces[(size_t) t][(size_t) i] = { cumulative[(size_t) t][(size_t) i], value, 0.5 * (next - value), next - value };
            }
        }
    }

    std::array<std::array<double, ZarvoTubes::tubeTableSize>, ZarvoTubes::numTubeTables> cumulative;

    struct Piece
    {
        double integral, value, halfSlope, slope;
    };
    std::array<std::array<Piece, ZarvoTubes::tubeTableSize>, ZarvoTubes::numTubeTables> pieces;
};

const TableIntegrals& tableIntegrals()
{
    static const TableIntegrals integrals;
    return integrals;
}
} // namespace

//==============================================================================
void TubeStage::updateDerived() noexcept
{
    feedbackRatio = rk / rp;
    outputOffset = vk0 * (rp / rk) - vPlus;
}

void TubeStage::takeSettingsFrom (const TubeStage& other) noexcept
{
    tubeType = other.tubeType;
    sampleRate = other.sampleRate;
    outputHighPassHz = other.outputHighPassHz;
    feedbackOff = other.feedbackOff;
    outputFilterOff = other.outputFilterOff;
    vPlus = other.vPlus;
    rk = other.rk;
    vk0 = other.vk0;
    rp = other.rp;
    inputLowPassHz = other.inputLowPassHz;
    feedbackRatio = other.feedbackRatio;
    outputOffset = other.outputOffset;

    const auto takeCoefficients = [] (ZarvoFilters::OnePole& to, const ZarvoFilters::OnePole& from)
    {
        to.b0 = from.b0;
        to.b1 = from.b1;
        to.a1 = from.a1;
    };
    takeCoefficients (feedbackFilter, other.feedbackFilter);
    takeCoefficients (outputFilter, other.outputFilter);
    takeCoefficients (inputFilter, other.inputFilter);
}

double TubeStage::runningStateSum() const noexcept
{
    return inputFilter.x1 + inputFilter.y1 + feedbackFilter.x1 + feedbackFilter.y1 + outputFilter.x1 + outputFilter.y1
           + lastOutput + previousPosition + previousIntegral;
}

void TubeStage::clearRunningState() noexcept
{
    inputFilter.reset();
    feedbackFilter.reset();
    outputFilter.reset();
    lastOutput = 0.0;
    previousPosition = 0.0;
    previousIntegral = 0.0;
    previousTable = -1;
}

void TubeStage::configureFrom (const TubeSetting& tube) noexcept
{
    tubeType = TubeAmp::clampTubeType (tube.tubeType);
    inputLowPassHz = tubeTables[tubeType].k;
    inputFilter.setLowPass (inputLowPassHz, sampleRate);
    vPlus = tube.vPlus;
    vk0 = tube.vk0;
    rk = tube.rk > 0.0 ? tube.rk : 1.0;
    rp = tube.rp > 0.0 ? tube.rp : 1.0;

    if (tube.lowPassFbk > 0.0)
    {
        feedbackFilter.setLowPass (tube.lowPassFbk, sampleRate);
        feedbackOff = false;
    }
    else
    {
        feedbackOff = true;
    }
    updateDerived();
}

double TubeStage::positionOf (const ZarvoTubes::TubeTable& table, double input) noexcept
{
    const double position = (double) table.pointsPerUnit * (input - (double) table.lo);
    // Clamped before anything makes an integer of it: NaN goes to the low end.
    return position > -1.0e6 ? (position < 1.0e6 ? position : 1.0e6) : -1.0e6;
}

double TubeStage::valueAt (const ZarvoTubes::TubeTable& table, double position) noexcept
{
    const int last = table.count - 1;
    if (! (position > -1.0))
        return table.entries[0];
    if (position >= (double) last)
        return table.entries[last];

    const int i = (int) position; // toward zero: (-1, 0) extrapolates from entries 0 and 1
    const double frac = position - i;
    return table.entries[i] * (1.0 - frac) + table.entries[i + 1] * frac;
}

double TubeStage::lookup (const ZarvoTubes::TubeTable& table, double input) noexcept
{
    return valueAt (table, positionOf (table, input));
}

double TubeStage::integralAt (int type, double p) noexcept
{
    const auto& table = tubeTables[type];
    const auto& c = tableIntegrals().cumulative[(size_t) type];
    const double e0 = table.entries[0], e1 = table.entries[1];
    const int last = table.count - 1;

    if (p <= -1.0)
        return -e0 + 0.5 * (e1 - e0) + e0 * (p + 1.0);
    if (p < 0.0)
        return e0 * p + 0.5 * (e1 - e0) * p * p;
    if (p >= (double) last)
        return c[(size_t) last] + table.entries[last] * (p - last);

    const int i = (int) p;
    const double f = p - i;
    const double ei = table.entries[i];
    return c[(size_t) i] + ei * f + 0.5 * ((double) table.entries[i + 1] - ei) * f * f;
}

//==============================================================================
void KorrinAudioProcessor::designAntiAliasFilters() noexcept
{
    const double cutoff = (0.5 * sampleRate) / ((double) oversamplingFactor * sampleRate);
    for (auto& filter : antiAliasFilters)
        filter.setup (6, 1.0, cutoff, 9.0);
}

void KorrinAudioProcessor::setOversampling (int factor)
{
    oversamplingFactor = std::max (1, factor);
    designAntiAliasFilters();
    updateCoefficients();
}

void KorrinAudioProcessor::reset()
{
    for (auto& filter : antiAliasFilters)
        filter.reset();
    designAntiAliasFilters();
}

//==============================================================================
TubeAmp::TubeAmp()
{
    for (auto& stage : powerStages)
        stage.outputHighPassHz = 10;
    for (auto& stage : preampStages)
        stage.updateDerived();
    for (auto& stage : powerStages)
        stage.updateDerived();

    tableIntegrals();

    // Until the amplifier node hands over a model's filter, a neutral one keeps the chain complete.
    inputFilter = makeInputFilter (0, stageRate, 0.5);
}

int TubeAmp::clampTubeType (int type) noexcept
{
    return std::clamp (type, 0, ZarvoTubes::numTubeTables - 1);
}

int TubeAmp::clampPreampTubeCount (int count) noexcept
{
    return std::clamp (count, 1, 4);
}

void TubeAmp::updateCoefficients()
{
    stageRate = oversamplingFactor * sampleRate;

    for (auto& stage : preampStages)
    {
        stage.sampleRate = stageRate;
        stage.inputFilter.setLowPass (stage.inputLowPassHz, stageRate);
        stage.outputFilter.setHighPass (stage.outputHighPassHz, stageRate);
    }

    if (inputFilter != nullptr)
        inputFilter->sampleRate = stageRate;

    for (auto& stage : powerStages)
        setPowerStageDefaults (stage, stageRate);
}

TubeStage TubeAmp::makePreampStage (int rate) noexcept
{
    TubeStage stage;
    stage.sampleRate = rate;
    stage.inputFilter.setLowPass (stage.inputLowPassHz, rate);
    stage.outputFilter.setHighPass (stage.outputHighPassHz, rate);
    stage.updateDerived();
    return stage;
}

void TubeAmp::setPowerStageDefaults (TubeStage& stage, int rate) noexcept
{
    stage.sampleRate = rate;
    stage.inputFilter.setLowPass (stage.inputLowPassHz, rate);
    stage.vPlus = 468.0;
    stage.rk = 1.0;
    stage.vk0 = 0.0;
    stage.rp = 3400.0;
    stage.outputHighPassHz = 10;
    stage.outputFilter.setHighPass (stage.outputHighPassHz, rate);
    stage.feedbackFilter.setLowPass (338.0, rate);
    stage.feedbackOff = false;
    stage.updateDerived();
}

std::unique_ptr<TubeAmpConfiguration> TubeAmp::makeConfiguration (const InternalAmpSettings& settings, int rate)
{
    auto config = std::make_unique<TubeAmpConfiguration>();
    for (auto& stage : config->preampStages)
        stage = makePreampStage (rate);

    for (auto& stage : config->powerStages)
    {
        setPowerStageDefaults (stage, rate);
        stage.configureFrom (settings.powerAmpTube);
    }

    // Every configured stage takes its own tube's table and input low-pass.
    const int count = clampPreampTubeCount (settings.amountOfPreampTubes);
    for (int i = 0; i < count; ++i)
        config->preampStages[(size_t) i].configureFrom (settings.preAmpTubes[(size_t) i]);

    config->numPreampTubes = count;
    config->inputFilter = makeInputFilter (settings.inputType, rate, settings.korrinDrive);
    return config;
}

void TubeAmp::applyConfiguration (TubeAmpConfiguration& configuration) noexcept
{
    for (size_t i = 0; i < preampStages.size(); ++i)
        preampStages[i].takeSettingsFrom (configuration.preampStages[i]);
    for (size_t i = 0; i < powerStages.size(); ++i)
        powerStages[i].takeSettingsFrom (configuration.powerStages[i]);
    numPreampTubes = configuration.numPreampTubes;
    if (configuration.inputFilter != nullptr)
        std::swap (inputFilter, configuration.inputFilter);
}

void TubeAmp::configure (const InternalAmpSettings& settings)
{
    auto configuration = makeConfiguration (settings, stageRate);
    applyConfiguration (*configuration);
}

bool TubeAmp::runningStateIsFinite() const noexcept
{
    double sum = 0.0;
    for (const auto& stage : preampStages)
        sum += stage.runningStateSum();
    for (const auto& stage : powerStages)
        sum += stage.runningStateSum();
    return std::isfinite (sum);
}

void TubeAmp::clearRunningState() noexcept
{
    for (auto& stage : preampStages)
        stage.clearRunningState();
    for (auto& stage : powerStages)
        stage.clearRunningState();
    if (inputFilter != nullptr)
        inputFilter->reset();
}

namespace
{
// The sample loop works on one stage at a time (a double) or on two stages side by side (two doubles in one
// vector register: one instruction for both wherever they do the same thing): the push-pull pair of power
// stages, and the first two pre-amplifier stages.
#if defined(__GNUC__) || defined(__clang__)
using StagePair = double __attribute__ ((vector_size (16)));
#else
struct StagePair
{
    double lane[2];
    double operator[] (std::size_t k) const noexcept { return lane[k]; }
    double& operator[] (std::size_t k) noexcept { return lane[k]; }
    friend StagePair operator+ (StagePair a, StagePair b) noexcept { return { { a[0] + b[0], a[1] + b[1] } }; }
    friend StagePair operator- (StagePair a, StagePair b) noexcept { return { { a[0] - b[0], a[1] - b[1] } }; }
    friend StagePair operator* (StagePair a, StagePair b) noexcept { return { { a[0] * b[0], a[1] * b[1] } }; }
    friend StagePair operator/ (StagePair a, StagePair b) noexcept { return { { a[0] / b[0], a[1] / b[1] } }; }
};
#endif

template <class Lanes>
constexpr std::size_t laneCount = std::is_same_v<Lanes, double> ? 1 : 2;

inline double lane (double v, std::size_t) noexcept { return v; }
inline double lane (const StagePair& v, std::size_t k) noexcept { return v[k]; }
inline void setLane (double& v, std::size_t, double x) noexcept { v = x; }
inline void setLane (StagePair& v, std::size_t k, double x) noexcept { v[k] = x; }

template <class Lanes>
Lanes splat (double x) noexcept
{
    if constexpr (laneCount<Lanes> == 1)
        return x;
    else
        return Lanes { x, x };
}

// One stage, or a pair, for the length of a block: constants and running state copied into locals (the
// compiler keeps them in registers), the curve reached through its pieces, every call inlined into the sample
// loop. Per sample: x + 1e-23 through the input low-pass; the cathode feedback (rk/rp times the last output,
// plus 1e-23) through its low-pass, added unless the stage has none; less vk0, on the table; the curve averaged
// over the step from the last sample's table position (the integrals' difference over the positions'), or at
// the midpoint for steps below averagingThreshold and the curve itself on a fresh table; plus the output
// offset; plus 1e-23 through the output high-pass. Arranged for speed (the low-passes' zero taps left out, the
// feedback folded into the table position, the curve's pieces in Horner form), it differs from that sequence
// written out one operation after the other by double-precision rounding only.
template <class Lanes>
class StageRun
{
public:
    static constexpr std::size_t lanes = laneCount<Lanes>;

    explicit StageRun (TubeStage* const (&s)[lanes]) noexcept
    {
        for (std::size_t k = 0; k < lanes; ++k)
        {
            auto& t = *s[k];
            stages[k] = &t;
            const auto& table = tubeTables[t.tubeType];
            pieces[k] = tableIntegrals().pieces[(size_t) t.tubeType].data();
            setLane (pointsPerUnit, k, (double) table.pointsPerUnit);
            setLane (lastPosition, k, (double) (table.count - 1));
            setLane (inB0, k, t.inputFilter.b0);
            setLane (inA1, k, t.inputFilter.a1);
            setLane (fbB0, k, t.feedbackFilter.b0);
            setLane (fbA1, k, t.feedbackFilter.a1);
            setLane (outB0, k, t.outputFilter.b0);
            setLane (outB1, k, t.outputFilter.b1);
            setLane (outA1, k, t.outputFilter.a1);
            setLane (feedbackRatio, k, t.feedbackRatio);
            setLane (outputOffset, k, t.outputOffset);
            // Where the table position stands without the feedback's share of the last output, per volt at the
            // stage's input filter; and how far the last output moves it through the feedback low-pass (none
            // when the feedback is off, and then its low-pass's own share is left out too).
            setLane (positionOffset, k, -(double) table.pointsPerUnit * ((double) t.vk0 + (double) table.lo));
            setLane (positionPerOutput, k, t.feedbackOff ? 0.0 : (double) table.pointsPerUnit * t.feedbackFilter.b0 * t.feedbackRatio);
            setLane (feedbackShare, k, t.feedbackOff ? 0.0 : 1.0);
            forEachState (t, [k] (Lanes& local, double& kept) { setLane (local, k, kept); });
            fresh[k] = t.previousTable != t.tubeType;
            anyFresh = anyFresh || fresh[k];
            outputFilterOn = outputFilterOn && ! t.outputFilterOff;
            setLane (feedbackTiny, k, t.feedbackFilter.b0 * 1e-23);
        }
    }

    // Back into the stages, at the end of the block.
    void store() noexcept
    {
        for (std::size_t k = 0; k < lanes; ++k)
        {
            auto& t = *stages[k];
            forEachState (t, [k] (Lanes& local, double& kept) { kept = lane (local, k); });
            if (! fresh[k])
                t.previousTable = t.tubeType;
        }
    }

    Lanes process (Lanes x) noexcept
    {
        const Lanes tiny = splat<Lanes> (1e-23);
        const Lanes in = x + tiny;
        const Lanes c = inB0 * in + inA1 * inY1;
        inX1 = in;
        inY1 = c;

        // The cathode feedback low-pass: what does not depend on the last output first, so that the chain from
        // one output to the next table position is one multiply and one add.
        const Lanes withoutOutput = feedbackTiny + fbA1 * fbY1;
        fbX1 = feedbackRatio * lastOutput + tiny;
        fbY1 = fbB0 * fbX1 + fbA1 * fbY1;

        const Lanes p = positionPerOutput * lastOutput + (pointsPerUnit * (feedbackShare * withoutOutput + c) + positionOffset);
        const Lanes y = outputOffset + averagedCurve (p);
        lastOutput = y;

        if (! outputFilterOn)
            return y;
        const Lanes out = y + tiny;
        const Lanes o = outB0 * out + outB1 * outX1 + outA1 * outY1;
        outX1 = out;
        outY1 = o;
        return o;
    }

private:
    // Every value of the running state, paired with where the stage keeps it between blocks.
    template <class Visit>
    void forEachState (TubeStage& t, Visit&& visit) noexcept
    {
        visit (inX1, t.inputFilter.x1);
        visit (inY1, t.inputFilter.y1);
        visit (fbX1, t.feedbackFilter.x1);
        visit (fbY1, t.feedbackFilter.y1);
        visit (outX1, t.outputFilter.x1);
        visit (outY1, t.outputFilter.y1);
        visit (lastOutput, t.lastOutput);
        visit (previousPosition, t.previousPosition);
        visit (previousIntegral, t.previousIntegral);
    }

    // The curve averaged over the positions from the last sample's to this one's.
    Lanes averagedCurve (Lanes p) noexcept
    {
        bool inRange = true;
        for (std::size_t k = 0; k < lanes; ++k)
            inRange = inRange && lane (p, k) > -1.0 && lane (p, k) < lane (lastPosition, k);

        Lanes integral;
        if (inRange) [[likely]]
        {
            Lanes f, value, halfSlope;
            for (std::size_t k = 0; k < lanes; ++k)
            {
                const int i = (int) lane (p, k); // toward zero: positions between -1 and 0 use the first piece
                const auto& piece = pieces[k][i];
                setLane (f, k, lane (p, k) - i);
                setLane (integral, k, piece.integral);
                setLane (value, k, piece.value);
                setLane (halfSlope, k, piece.halfSlope);
            }
            integral = integral + f * (value + f * halfSlope);
        }
        else
        {
            for (std::size_t k = 0; k < lanes; ++k)
            {
                const double q = lane (p, k);
                const double clamped = q > -1.0e6 ? (q < 1.0e6 ? q : 1.0e6) : -1.0e6; // NaN to the low end
                setLane (p, k, clamped);
                setLane (integral, k, TubeStage::integralAt (stages[k]->tubeType, clamped));
            }
        }

        const Lanes step = p - previousPosition;
        bool divide = ! anyFresh;
        for (std::size_t k = 0; k < lanes; ++k)
            divide = divide && std::abs (lane (step, k)) > TubeStage::averagingThreshold;

        Lanes t;
        if (divide) [[likely]]
        {
            t = (integral - previousIntegral) / step;
        }
        else
        {
            for (std::size_t k = 0; k < lanes; ++k)
            {
                const double q = lane (p, k), s = lane (step, k);
                setLane (t, k, ! fresh[k] && std::abs (s) > TubeStage::averagingThreshold
                                   ? (lane (integral, k) - lane (previousIntegral, k)) / s
                                   : valueAt (k, fresh[k] ? q : 0.5 * (q + lane (previousPosition, k))));
                fresh[k] = false;
            }
            anyFresh = false;
        }

        previousPosition = p;
        previousIntegral = integral;
        return t;
    }

    double valueAt (std::size_t k, double p) const noexcept
    {
        if (p > -1.0 && p < lane (lastPosition, k))
        {
            const int i = (int) p;
            return pieces[k][i].value + pieces[k][i].slope * (p - i);
        }
        return TubeStage::valueAt (tubeTables[stages[k]->tubeType], p);
    }

    TubeStage* stages[lanes] {};
    const TableIntegrals::Piece* pieces[lanes] {};
    Lanes pointsPerUnit, lastPosition, inB0, inA1, fbB0, fbA1, outB0, outB1, outA1;
    Lanes feedbackRatio, outputOffset, positionOffset, positionPerOutput, feedbackShare, feedbackTiny;
    Lanes inX1, inY1, fbX1, fbY1, outX1, outY1;
    Lanes lastOutput, previousPosition, previousIntegral;
    bool fresh[lanes] {}, anyFresh = false, outputFilterOn = true;
};

// The sample loop for one input-filter variant and one count of pre-amplifier stages, everything inlined.
//
// The power stages run side by side as a pair. So do the first two pre-amplifier stages, a sample apart: while
// the first works on sample n, the second works on sample n - 1 (whose first stage and input filter ran in the
// loop's previous turn), and the stages after them and the power pair follow on sample n - 1. The first
// sample of a block goes through the first stage alone before the loop, the last one through the second stage
// alone after it, so a block's output is complete when it returns: nothing is delayed.
template <class Filter, int preampCount>
void runTubes (TubeAmp& amp, Filter& filter, double* buffer, int numSamples) noexcept
{
    static_assert (preampCount >= 1 && preampCount <= 4);
    if (numSamples <= 0)
        return;

    const double masterGain = amp.masterGain;
    auto& stages = amp.preampStages;
    StageRun<StagePair> power ({ &amp.powerStages[0], &amp.powerStages[1] });
    const auto powerOut = [&power, masterGain] (double x) {
        x = 0.5 * x;
        x = masterGain * x;
        const double u = 2.5 * x;
        const auto pair = power.process (StagePair { u - 27.01, -27.0 - u });
        return (pair[0] - pair[1]) / 468.0;
    };

    if constexpr (preampCount == 1)
    {
        StageRun<double> stage0 ({ &stages[0] });
        for (int n = 0; n < numSamples; ++n)
        {
            double x = stage0.process (buffer[n]);
            filter.Filter::processSample (x);
            buffer[n] = powerOut (x);
        }
        stage0.store();
    }
    else
    {
        // The second stage's input for the sample before the current one.
        double pending = 0.0;
        {
            StageRun<double> first ({ &stages[0] });
            pending = first.process (buffer[0]);
            filter.Filter::processSample (pending);
            first.store();
        }

        StageRun<StagePair> front ({ &stages[0], &stages[1] });
        StageRun<double> stage2 ({ &stages[preampCount > 2 ? 2 : 0] });
        StageRun<double> stage3 ({ &stages[preampCount > 3 ? 3 : 0] });
        const auto rest = [&] (double x) {
            if constexpr (preampCount > 2)
                x = stage2.process (x);
            if constexpr (preampCount > 3)
                x = stage3.process (x);
            return powerOut (x);
        };

        for (int n = 1; n < numSamples; ++n)
        {
            const auto pair = front.process (StagePair { buffer[n], pending });
            pending = pair[0];
            filter.Filter::processSample (pending);
            buffer[n - 1] = rest (pair[1]);
        }
        front.store();

        {
            StageRun<double> second ({ &stages[1] });
            const double x = second.process (pending);
            second.store();
            buffer[numSamples - 1] = rest (x);
        }

        if constexpr (preampCount > 2)
            stage2.store();
        if constexpr (preampCount > 3)
            stage3.store();
    }
    power.store();
}

template <class Filter>
void runTubes (TubeAmp& amp, Filter& filter, double* buffer, int numSamples) noexcept
{
    switch (TubeAmp::clampPreampTubeCount (amp.numPreampTubes))
    {
        case 1: runTubes<Filter, 1> (amp, filter, buffer, numSamples); break;
        case 2: runTubes<Filter, 2> (amp, filter, buffer, numSamples); break;
        case 3: runTubes<Filter, 3> (amp, filter, buffer, numSamples); break;
        default: runTubes<Filter, 4> (amp, filter, buffer, numSamples); break;
    }
}
} // namespace

void TubeAmp::process (double* buffer, int numSteps) noexcept
{
    const int numSamples = numSteps * (int) stepFactor;
    InputFilter& filter = *inputFilter;

    switch (filter.variant())
    {
        case InputFilter::Variant::fender:
            runTubes (*this, static_cast<InputFilterFender&> (filter), buffer, numSamples);
            break;
        case InputFilter::Variant::shelf:
            runTubes (*this, static_cast<InputFilterShelf&> (filter), buffer, numSamples);
            break;
        case InputFilter::Variant::guitarKit:
        default:
            runTubes (*this, static_cast<InputFilterGuitarKit&> (filter), buffer, numSamples);
            break;
    }
}
