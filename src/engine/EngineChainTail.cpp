// The tail of the engine chain: how long the output goes on after the input stops, worked out from the stages'
// settings and responses as they are now, for hosts that ask (they stop processing a silent track, and end a
// bounce or a freeze, that long after the last note).

#include "engine/EngineChain.h"

#include "engine/effects/EffectsSupport.h"

#include <cmath>

namespace
{
constexpr double powerPerDecibel = 0.23025850929940458; // ln 10 / 10: a power falling by x dB falls by e^(-x * this)

double powerOf (double decibels) noexcept { return std::pow (10.0, decibels / 10.0); }
} // namespace

// Everything in powers (full scale 1) over the time t since the input stopped. The delay's line holds the last
// period of input, which it plays once more at its full level; from then on its repeats fall by a factor
// e^(-a t). The reverb holds what it heard, falling by e^(-b t), and hears the delay's repeats as they come:
// a steady input it turns into its wet level; one falling by e^(-a t) it carries on as
//     f(t) = e^(-b t) + b (e^(-a t) - e^(-b t)) / (b - a),
// the falling input spread out by its own decay (f(0) = 1; as a or b grows, f follows the slower of the two).
// The result falls all the time, so the moment it passes the threshold is found by halving the interval.
double EngineChain::ringingSeconds (double levelDb, const DelayPedal::Repeats& delay, const ReverbPedal::Decay& reverb,
                                    bool reverbOn, double thresholdDb) noexcept
{
    if (! (levelDb > -std::numeric_limits<double>::infinity()))
        return 0.0;
    if (levelDb == std::numeric_limits<double>::infinity() || delay.levelDb == std::numeric_limits<double>::infinity()
        || (delay.levelDb > -std::numeric_limits<double>::infinity() && ! (delay.dbPerSecond > 0.0)))
        return std::numeric_limits<double>::infinity();

    const bool repeats = delay.levelDb > -std::numeric_limits<double>::infinity() && delay.periodSeconds > 0.0;
    const double input = powerOf (levelDb);
    const double repeated = repeats ? powerOf (levelDb + delay.levelDb) : 0.0;
    const double period = repeats ? delay.periodSeconds : 0.0;
    const double a = repeats && std::isfinite (delay.dbPerSecond) ? delay.dbPerSecond * powerPerDecibel
                                                                    : std::numeric_limits<double>::infinity();

    const bool wet = reverbOn && reverb.wetGainDb > -std::numeric_limits<double>::infinity();
    const double wetGain = wet ? powerOf (reverb.wetGainDb) : 0.0;
    const double dryGain = reverbOn ? reverb.dryGain * reverb.dryGain : 1.0;
    const double b = wet && std::isfinite (reverb.dbPerSecond) && reverb.dbPerSecond > 0.0
                         ? reverb.dbPerSecond * powerPerDecibel
                         : std::numeric_limits<double>::infinity();
    if (wet && ! (reverb.dbPerSecond > 0.0))
        return std::numeric_limits<double>::infinity();

    // What the reverb holds when the input stops: its wet level for the input and the delay's repeats together.
    const double reverbInput = repeats ? input * std::pow (1.0 + std::sqrt (repeated / input), 2.0) : input;
    const double held = reverbInput * wetGain;

    const auto spread = [a, b] (double t) {
        if (t <= 0.0)
            return 1.0;
        if (! std::isfinite (b))
            return 0.0;
        const double eb = std::exp (-b * t);
        if (! std::isfinite (a))
            return eb;
        const double ea = std::exp (-a * t);
        if (std::abs (b - a) <= 1.0e-9 * std::max (a, b))
            return eb * (1.0 + b * t);
        return eb + b * (ea - eb) / (b - a);
    };

    const auto powerAt = [&] (double t) {
        const double own = held > 0.0 ? held * std::exp (-b * t) : 0.0;
        if (repeated <= 0.0)
            return own;
        if (t < period)
            return own + repeated * (wetGain + dryGain);
        const double u = t - period;
        return own + repeated * (wetGain * spread (u) + dryGain * (std::isfinite (a) ? std::exp (-a * u) : 0.0));
    };

    const double threshold = powerOf (thresholdDb);
    if (powerAt (0.0) <= threshold)
        return 0.0;

    double low = 0.0, high = 1.0;
    while (powerAt (high) > threshold)
    {
        low = high;
        high *= 2.0;
        if (high > 1.0e6)
            return std::numeric_limits<double>::infinity();
    }
    for (int i = 0; i < 50; ++i)
    {
        const double middle = 0.5 * (low + high);
        (powerAt (middle) > threshold ? low : high) = middle;
    }
    return high;
}

double EngineChain::getTailSeconds() const noexcept
{
    if (! stagesPrepared.load (std::memory_order_acquire))
        return 0.0;
    const double delayOfOutput = outputDelaySeconds.load (std::memory_order_relaxed);

    // The level where the signal leaves the cabinet stage, for the loudest input.
    const float outputGain = cabSimEngine.outputGain.currentGain();
    if (! (outputGain > 0.0f))
        return delayOfOutput;
    const bool cabinet = cabSimEngine.cabinetOn();
    double levelDb = 20.0 * std::log10 ((double) outputGain) + (cabinet ? loudestCabinetLevelDb : loudestAmplifierLevelDb);

    const bool effects = postAmpMonoEngine.effectsOn();
    const bool chorusOn = effects && pedalSwitchOn (postAmpMonoEngine.chorusOnValue);
    const bool delayOn = effects && pedalSwitchOn (postAmpMonoEngine.delayOnValue);
    const bool reverbOn = effects && pedalSwitchOn (postAmpStereoEngine.reverbOnValue);

    // The 48 kHz stages' responses, one after the other: the amplifier's tone bands (whichever of a band's two
    // responses plays) and slots, the cabinet and the delay's response.
    ResponseTail responses;
    for (size_t band = 0; band < 4; ++band)
        responses = ResponseTail::inSeries (responses, ResponseTail::longest (ampResponseTails[2 * band].load(),
                                                                              ampResponseTails[2 * band + 1].load()));
    for (size_t slot = 8; slot < ampResponseTails.size(); ++slot)
        responses = ResponseTail::inSeries (responses, ampResponseTails[slot].load());
    if (cabinet)
        responses = ResponseTail::inSeries (responses, cabSimEngine.microphones.getTail());
    if (delayOn)
        responses = ResponseTail::inSeries (responses, postAmpMonoEngine.delay.getPassTail());

    double fixedSeconds = delayOfOutput + amplifierRingSeconds;
    if (chorusOn)
    {
        fixedSeconds += ChorusPedal::wetDelaySeconds;
        levelDb += 2.0 * zarvo::effects::unitValueOf (zarvo::effects::valueOf (postAmpMonoEngine.chorus.mixValue));
    }

    const auto repeats = delayOn ? postAmpMonoEngine.delay.repeats() : DelayPedal::Repeats {};
    const auto reverb = postAmpStereoEngine.reverb.decay();

    // The responses' own tails are heard at the level the output has at its loudest: through the delay's
    // repeats and the reverb's dry and wet signals.
    double outputLevelDb = levelDb;
    if (repeats.levelDb > -std::numeric_limits<double>::infinity())
        outputLevelDb += 20.0 * std::log10 (1.0 + std::pow (10.0, repeats.levelDb / 20.0));
    if (reverbOn)
        outputLevelDb += 20.0 * std::log10 (juce::jmax (1.0, reverb.dryGain + std::pow (10.0, reverb.wetGainDb / 20.0)));

    return fixedSeconds + responses.secondsFor (outputLevelDb - tailThresholdDb)
           + ringingSeconds (levelDb, repeats, reverb, reverbOn, tailThresholdDb);
}
