#pragma once

#include "engine/amp/InputFilters.h"
#include "engine/dsp/ZarvoFilters.h"
#include "model/SoundSettings.h"
#include "model/ZarvoTubeTables.h"

#include <array>
#include <memory>

// One table-driven tube stage: input low-pass, transfer curve on a load line with cathode feedback,
// output high-pass that removes the stage's standing voltage. This is the stage's configuration and running
// state; TubeAmp::process runs the stages.
struct TubeStage
{
    int tubeType = 0;
    int sampleRate = 44100;
    int outputHighPassHz = 30;
    bool feedbackOff = true;
    bool outputFilterOff = false;
    double vPlus = 250.0;
    double rk = 2700.0;
    double vk0 = 2.5;
    double rp = 100000.0;
    double lastOutput = 0.0;
    double inputLowPassHz = 1000.0;
    ZarvoFilters::OnePole feedbackFilter;
    ZarvoFilters::OnePole outputFilter;
    ZarvoFilters::OnePole inputFilter;

    // Derived from rk, rp, vk0 and vPlus by updateDerived(): the feedback ratio rk/rp and the output
    // offset vk0·(rp/rk) − vPlus.
    double feedbackRatio = 2700.0 / 100000.0;
    double outputOffset = 2.5 * (100000.0 / 2700.0) - 250.0;

    // The transfer curve is evaluated antiderivative-averaged over the input's path from the previous
    // sample: the average of the curve between the two table positions. A stage driven hard swings
    // across the whole curve within a sample or two; the averaging keeps the corners that makes from
    // folding back as aliases. These hold the previous position, its integral and its table.
    double previousPosition = 0.0;
    double previousIntegral = 0.0;
    int previousTable = -1;

    void updateDerived() noexcept;

    // Takes this stage's configuration from `other` (table, voltages, resistances, cutoffs and filter
    // coefficients) and keeps its own running state: filter memories and the last output.
    void takeSettingsFrom (const TubeStage& other) noexcept;

    // The configuration of a tube from an amplifier model, with its table clamped to 0..23, resistances
    // not above 0 taken as 1, and the cathode feedback off unless its low-pass is above 0 Hz.
    void configureFrom (const TubeSetting& tube) noexcept;

    // The transfer curve, linearly interpolated; positions outside the table take its end entries
    // (a position between -1 and 0 extrapolates from the first two).
    static double lookup (const ZarvoTubes::TubeTable& table, double input) noexcept;

    // The table position of an input (points per unit × (input − lo)), kept finite: NaN and anything
    // beyond ±1e6 positions, where the curve is flat anyway, are held at the bounds.
    static double positionOf (const ZarvoTubes::TubeTable& table, double input) noexcept;
    // The curve at a table position, as lookup() evaluates it.
    static double valueAt (const ZarvoTubes::TubeTable& table, double position) noexcept;
    // The integral of the curve over positions from 0 to `position`.
    static double integralAt (int tubeType, double position) noexcept;

    // Below this distance between positions the average is the curve at the midpoint.
    static constexpr double averagingThreshold = 1e-3;

    // The sum of the running state (filter memories, last output and position): finite exactly when every
    // part of it is, as none of them comes near the largest double.
    double runningStateSum() const noexcept;
    void clearRunningState() noexcept;
};

// Base of the tube-amplifier model: rate, oversampling and mix, with the anti-alias filters the model
// would use when oversampling itself. The amplifier node runs it at factor 1 (it oversamples outside).
class KorrinAudioProcessor
{
public:
    virtual ~KorrinAudioProcessor() = default;

    virtual void setOversampling (int factor);
    virtual void setMix (double newMix) { mix = newMix; }
    virtual void reset();
    virtual void setSampleRate (int newRate) { sampleRate = newRate; }
    virtual void setStepFactor (int factor) { stepFactor = factor < 1 ? 1 : factor; }
    virtual void process (double* buffer, int numSteps) noexcept = 0;
    virtual void updateCoefficients() = 0;

    int sampleRate = 44100;
    int oversamplingFactor = 1;
    double stepFactor = 1.0;
    double mix = 1.0;
    std::array<ZarvoFilters::ChebyshevIILowPass, 2> antiAliasFilters;

protected:
    void designAntiAliasFilters() noexcept;
};

// Everything a model change gives the tube model, built off the audio thread and handed over whole.
struct TubeAmpConfiguration
{
    std::array<TubeStage, 4> preampStages;
    std::array<TubeStage, 2> powerStages;
    int numPreampTubes = 3;
    std::unique_ptr<InputFilter> inputFilter;
};

// The valve amplifier: up to four triode stages with the input filter after the first, the master gain,
// and a push-pull pair of power stages.
class TubeAmp : public KorrinAudioProcessor
{
public:
    TubeAmp();

    void process (double* buffer, int numSteps) noexcept override;
    void updateCoefficients() override;

    // A configuration for `settings` at `rate`, from the stages' defaults. It reads nothing of a running
    // model, so any thread may build one; it allocates (the input filter), so never the audio thread.
    static std::unique_ptr<TubeAmpConfiguration> makeConfiguration (const InternalAmpSettings& settings, int rate);

    // Audio side: takes a configuration's settings into the stages (keeping their running state) and
    // swaps its input filter with the current one, so the old filter leaves with the configuration.
    void applyConfiguration (TubeAmpConfiguration& configuration) noexcept;

    // Configures directly (set-up and tests, with no audio running).
    void configure (const InternalAmpSettings& settings);

    // Audio side. Whether every stage's running state is a finite number: the curve's lookup holds a NaN
    // position at the table's low end, so a NaN in a stage's filters leaves the model playing a constant that
    // the output high-passes take away, a near-silence that never ends rather than a NaN anyone would notice.
    bool runningStateIsFinite() const noexcept;
    // Every stage's running state and the input filter's back to where a new model starts (the settings
    // stay); allocates nothing.
    void clearRunningState() noexcept;

    std::array<TubeStage, 4> preampStages;
    int numPreampTubes = 3;
    int stageRate = 44100;
    std::unique_ptr<InputFilter> inputFilter;
    std::array<TubeStage, 2> powerStages;
    double masterGain = 1.0;

    // A pre-amplifier stage before any model: the tube defaults, 1000 Hz input low-pass, 30 Hz output
    // high-pass, at `rate`.
    static TubeStage makePreampStage (int rate) noexcept;
    // The power-stage defaults at `rate`: 468 V, rk 1, vk0 0, rp 3400, feedback low-pass at 338 Hz, 10 Hz
    // output high-pass. A model's power tube replaces all but the output high-pass.
    static void setPowerStageDefaults (TubeStage& stage, int rate) noexcept;

    static int clampTubeType (int type) noexcept;
    static int clampPreampTubeCount (int count) noexcept;
};
