#include "engine/amp/TubeAmp.h"

#include <algorithm>
#include <cmath>

using ZarvoTubes::tubeTables;

namespace
{
// The curves' integrals at every entry, made once (the first tube model made fills them, never the audio
// thread): cumulative[t][i] = the integral of table t from position 0 to position i.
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
        }
    }

    std::array<std::array<double, ZarvoTubes::tubeTableSize>, ZarvoTubes::numTubeTables> cumulative;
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

double TubeStage::averagedLookup (double input) noexcept
{
    const auto& table = tubeTables[tubeType];
    const double p = positionOf (table, input);
    const double integral = integralAt (tubeType, p);
    const double step = p - previousPosition;

    double t;
    if (previousTable != tubeType)
        t = valueAt (table, p);
    else if (std::abs (step) > averagingThreshold)
        t = (integral - previousIntegral) / step;
    else
        t = valueAt (table, 0.5 * (p + previousPosition));

    previousPosition = p;
    previousIntegral = integral;
    previousTable = tubeType;
    return t;
}

double TubeStage::process (double x) noexcept
{
    const double c = inputFilter.process (x + 1e-23);
    const double feedback = feedbackFilter.process (feedbackRatio * lastOutput + 1e-23);
    const double r = feedbackOff ? 0.0 : feedback;
    const double v = r + c - vk0;

    const double y = outputOffset + averagedLookup (v);
    lastOutput = y;

    if (outputFilterOff)
        return y;
    return outputFilter.process (y + 1e-23);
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

void TubeAmp::process (double* buffer, int numSteps) noexcept
{
    const int numSamples = numSteps * (int) stepFactor;
    auto& stage0 = preampStages[0];
    InputFilter& filter = *inputFilter;

    for (int n = 0; n < numSamples; ++n)
    {
        double x = stage0.process (buffer[n]);
        filter.processSample (x);
        for (int i = 1; i < numPreampTubes; ++i)
            x = preampStages[(size_t) i].process (x);

        x = 0.5 * x;
        x = masterGain * x;
        const double u = 2.5 * x;
        buffer[n] = (powerStages[0].process (u - 27.01) - powerStages[1].process (-27.0 - u)) / 468.0;
    }
}
