#pragma once

#include "engine/AudioHandOver.h"
#include "engine/MuteSequence.h"
#include "engine/amp/HalfBandOversampler.h"
#include "engine/amp/TubeAmp.h"
#include "engine/graph/ZarvoAudioProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

// A graph node that runs an amplifier model in double precision in its own work area.
class AmpSimWrapperBase : public ZarvoAudioProcessorBase
{
public:
    explicit AmpSimWrapperBase (std::shared_ptr<SoundSettings> settings);
    ~AmpSimWrapperBase() override;

    // Preparation only: grows the work area to `numSamples` (it never shrinks).
    void ensureWorkBuffer (int numSamples);

    static constexpr int initialWorkBufferSize = 2097152;

    std::unique_ptr<double[]> workBuffer;
    int workBufferCapacity = 0;
};

// The amplifier node, "Amp": the tube-amplifier model oversampled, its master gain from the master and
// drive knobs and the model's master multipliers, and across every change of model a fade-out, 200 ms of
// silence and a fade-in, so the re-configuration is never heard: the old model plays until it has faded
// out, the new one takes over in the silence.
class AmpProcessor : public AmpSimWrapperBase
{
public:
    explicit AmpProcessor (std::shared_ptr<SoundSettings> settings);
    ~AmpProcessor() override;

    const juce::String getName() const override { return "Amp"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AmpSimWrapperBase::processBlock;
    void reset() override {}

    // Requests the mute, then builds the model's tube configuration and input filter here (off the audio
    // thread) and hands them to the audio thread, which takes them over at the start of its next block.
    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override;

    // The oversampling filters' delay in samples at the node's rate (fractional).
    double getOversamplingLatency() const noexcept;

    // A model's master multipliers at drive 0, 0.25, 0.5, 0.75 and 1.
    using MasterMultipliers = std::array<float, 5>;
    static MasterMultipliers masterMultipliersOf (const InternalAmpSettings& settings) noexcept;

    // The master multiplier for drive d: linear between the five multipliers (extrapolated beyond 0..1).
    static double masterMultiplier (float drive, const MasterMultipliers& multipliers) noexcept;
    // The tube model's master gain: master × multiplier, rounded to single precision.
    static double masterGainFor (float master, float drive, const MasterMultipliers& multipliers) noexcept;
    // log2 of the oversampling ratio for a node rate: 8x up to 48 kHz, 4x below 96001 Hz, 2x above.
    static int factorExponentFor (double sampleRate) noexcept;

    // The framework oversampler's half-band equiripple filters (standard quality), computed block by block.
    std::unique_ptr<HalfBandOversampler> oversampler;

    // Band-limits the tube model's output at the oversampled rate before it is decimated: everything from
    // the node's Nyquist frequency up is at least bandLimitStopBandDb down, so harmonics in the
    // decimator's transition band do not fold back into the audible band.
    ZarvoFilters::ChebyshevIILowPass outputBandLimit;
    static constexpr int bandLimitOrder = 6;
    static constexpr double bandLimitStopBandDb = 30.0;
    std::atomic<float>* masterParameter = nullptr;
    std::atomic<float>* driveParameter = nullptr;
    TubeAmp tubeAmp;
    std::atomic<int> muteState { 2 };
    std::atomic<int> muteSamplesLeft { 0 };
    MuteSequence::Fades muteFades;
    double sampleRate = 0.0;
    int blockSize = 0;
    int factorExponent = 3;

private:
    // One model's data for the audio thread.
    struct ModelData
    {
        std::unique_ptr<TubeAmpConfiguration> tubes;
        MasterMultipliers multipliers {};
        const SoundSettings* model = nullptr;
    };

    void processOversampled (float* samples, int numSamples, double masterGain) noexcept;

    // A running state that some fault made non-finite (the curve's lookup hides it: the node would go on
    // playing a near-silence for good) is found after each block. The node's mute then fades out what it
    // plays, the tube model, its input filter, the oversampler and the band limit start afresh in the silence,
    // and the silence hides their start, as after a preparation. Allocates nothing.
    void restartIfBroken (juce::AudioBuffer<float>& buffer) noexcept;
    bool restartWhenSilent = false;

    AudioHandOver<ModelData> modelHandOver;
    std::atomic<int> stageRate { 0 };
    std::mutex configurationLock; // a model change on the message thread against a preparation

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
