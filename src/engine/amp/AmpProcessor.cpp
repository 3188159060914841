/*
 * The amplifier node runs the tube model in double precision at 8, 4 or 2 times the host rate,
 * band-limits it to half the host rate and brings it back down, on channel 0 only.
 * setSoundSettings, under configurationLock, builds a configuration for the prepared stage rate
 * and publishes it through modelHandOver. processBlock applies a published configuration only
 * while the node's own mute makes the change inaudible. When the tube model's running state stops
 * being finite, the node mutes and clears that state once the output is silent.
 */
#include "engine/amp/AmpProcessor.h"

#include "engine/MuteSequence.h"

//==============================================================================
AmpSimWrapperBase::AmpSimWrapperBase (std::shared_ptr<SoundSettings> settings)
    : ZarvoAudioProcessorBase (std::move (settings)),
      // Not value-initialised: the pages are only touched where the model runs.
      workBuffer (new double[(size_t) initialWorkBufferSize]),
      workBufferCapacity (initialWorkBufferSize)
{
}

AmpSimWrapperBase::~AmpSimWrapperBase() = default;

// Grows only and never keeps old contents. It allocates, so here it is called from prepareToPlay
// only.
void AmpSimWrapperBase::ensureWorkBuffer (int numSamples)
{
    if (numSamples > workBufferCapacity)
    {
        workBuffer.reset (new double[(size_t) numSamples]);
        workBufferCapacity = numSamples;
    }
}

//==============================================================================
AmpProcessor::AmpProcessor (std::shared_ptr<SoundSettings> settings)
    : AmpSimWrapperBase (std::move (settings))
{
}

AmpProcessor::~AmpProcessor()
{
    oversampler.reset();
}

// 44.1 or 48 kHz gives 3 (factor 8), 88.2 or 96 kHz gives 2 (factor 4), and anything higher gives
// 1, so 192 kHz runs the model at 384 kHz.
int AmpProcessor::factorExponentFor (double rate) noexcept
{
    if (rate <= 48000.0)
        return 3;
    if (rate < 96001.0)
        return 2;
    return 1;
}

AmpProcessor::MasterMultipliers AmpProcessor::masterMultipliersOf (const InternalAmpSettings& s) noexcept
{
    return { s.masterMultiplierOff, s.masterMultiplier025, s.masterMultiplier050, s.masterMultiplier075,
             s.masterMultiplier100 };
}

// Interpolates linearly between the five multipliers set at drive 0, 0.25, 0.5, 0.75 and 1. For
// example, drive 0.6 falls in row 2 with t = 0.1, giving m[2] + 0.4 * (m[3] - m[2]). Drive 1 stays
// in row 3 with t = 0.25 and yields m[4] exactly.
double AmpProcessor::masterMultiplier (float drive, const MasterMultipliers& m) noexcept
{
    int row = 3;
    if (drive < 0.25f)
        row = 0;
    else if (drive < 0.5f)
        row = 1;
    else if (drive < 0.75f)
        row = 2;

    const double t = (double) drive - 0.25 * row;
    const double lower = m[(size_t) row];
    const double upper = m[(size_t) row + 1];
    return lower + 4.0 * t * (upper - lower);
}

double AmpProcessor::masterGainFor (float master, float drive, const MasterMultipliers& m) noexcept
{
    // The product is rounded to float precision before it is widened back to double.
    return (double) (float) ((double) master * masterMultiplier (drive, m));
}

double AmpProcessor::getOversamplingLatency() const noexcept
{
    return oversampler != nullptr ? (double) oversampler->getLatencyInSamples() : 0.0;
}

void AmpProcessor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, newBlockSize);
    factorExponent = factorExponentFor (newSampleRate);

    oversampler = std::make_unique<HalfBandOversampler> (factorExponent, blockSize);

    const int factor = 1 << factorExponent;
    // processOversampled needs numSamples * factor doubles, at most factor * blockSize, so this
    // leaves twice that.
    ensureWorkBuffer (factor * blockSize * 2);

    {
        // Shared with setSoundSettings, which may run on another thread. It reads stageRate to
        // build configurations for this rate.
        const std::lock_guard<std::mutex> lock (configurationLock);
        tubeAmp.setSampleRate ((int) (factor * newSampleRate));
        tubeAmp.setOversampling (1);
        tubeAmp.reset();
        tubeAmp.clearRunningState();
        stageRate.store (tubeAmp.stageRate);
    }

    // The cut-off is the host rate's Nyquist frequency, applied at the oversampled rate before the
    // oversampler brings the signal down.
    outputBandLimit.setup (bandLimitOrder, factor * newSampleRate, 0.5 * newSampleRate, bandLimitStopBandDb);
    outputBandLimit.reset();
    restartWhenSilent = false;

    // Nothing of this node has been heard yet: its mute starts silent.
    muteFades.prepare (newSampleRate);
    muteFades.silenceNow();
    // Hands the current model over again now that stageRate is known. The mute it requests is
    // already silent.
    setSoundSettings (getSoundSettings());
}

void AmpProcessor::setSoundSettings (const std::shared_ptr<SoundSettings>& settings)
{
    // The mute is requested before the settings change, so the configuration published below is
    // never taken while the old model is audible.
    MuteSequence::request (muteState);
    ZarvoAudioProcessorBase::setSoundSettings (settings);

    if (settings == nullptr)
        return; // nothing to follow: the node keeps passing what it had

    const std::lock_guard<std::mutex> lock (configurationLock);
    if (stageRate.load() <= 0)
        return; // not prepared yet: preparation hands the model over

    auto data = std::make_unique<ModelData>();
    data->tubes = TubeAmp::makeConfiguration (settings->internalAmpSettings, stageRate.load());
    data->multipliers = masterMultipliersOf (settings->internalAmpSettings);
    data->model = settings.get();
    modelHandOver.publish (std::move (data));
}

void AmpProcessor::processOversampled (float* samples, int numSamples, double masterGain) noexcept
{
    // processUp returns numSamples * factor upsampled samples. The model works on a double copy,
    // writes back into them, and processDown fills samples.
    float* up = oversampler->processUp (samples, numSamples);
    const int m = numSamples * oversampler->getFactor();
    double* work = workBuffer.get();

    for (int i = 0; i < m; ++i)
        work[i] = (double) up[i];

    tubeAmp.masterGain = masterGain;
    tubeAmp.process (work, m);
    outputBandLimit.processBlock (work, m);

    for (int i = 0; i < m; ++i)
        up[i] = (float) work[i];

    oversampler->processDown (samples, numSamples);
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A new model takes over only where it cannot be heard: outside a mute (a request always comes first, so
    // a pending model means one is under way unless a test ended it), or once the old one has faded out.
    if (modelHandOver.hasPending()
        && (muteState.load() == MuteSequence::idle || MuteSequence::isSilent (muteState, muteFades)))
        if (auto* data = modelHandOver.takeNew())
            tubeAmp.applyConfiguration (*data->tubes);

    const int n = buffer.getNumSamples();
    // Stays null until a first configuration has been taken; until then the block passes through
    // unprocessed, apart from the mute.
    const auto* data = modelHandOver.getCurrent();

    if (data != nullptr && oversampler != nullptr && n > 0 && buffer.getNumChannels() > 0)
    {
        const float drive = driveParameter != nullptr ? driveParameter->load (std::memory_order_relaxed) : 0.5f;
        const float master = masterParameter != nullptr ? masterParameter->load (std::memory_order_relaxed) : 0.5f;
        const double gain = masterGainFor (master, drive, data->multipliers);

        // Blocks longer than prepared go through in prepared-size pieces.
        float* channel = buffer.getWritePointer (0);
        for (int start = 0; start < n; start += blockSize)
            processOversampled (channel + start, juce::jmin (blockSize, n - start), gain);
    }

    restartIfBroken (buffer);
    // The mute spans 0.2 seconds of samples.
    MuteSequence::apply (muteState, muteSamplesLeft, (int) (sampleRate * (double) 0.2f), muteFades, buffer);
}

void AmpProcessor::restartIfBroken (juce::AudioBuffer<float>& buffer) noexcept
{
    // restartWhenSilent makes a broken state request the mute only once, not on every block.
    if (! restartWhenSilent && ! tubeAmp.runningStateIsFinite())
    {
        restartWhenSilent = true;
        MuteSequence::request (muteState);
    }
    if (! restartWhenSilent)
        return;

    // Until the restart, whatever the broken model plays is faded out; a NaN in it counts as silence.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    // State is cleared only once the mute is silent, so the jump to a fresh state is not heard.
    if (MuteSequence::isSilent (muteState, muteFades))
    {
        tubeAmp.clearRunningState();
        outputBandLimit.reset();
        if (oversampler != nullptr)
            oversampler->reset();
        restartWhenSilent = false;
    }
}
