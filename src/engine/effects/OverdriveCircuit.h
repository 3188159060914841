#pragma once

#include "engine/dsp/ZarvoFilters.h"

#include <array>

namespace Effects_OD
{
// Base of the overdrive circuit models: sample rate, optional oversampling with its anti-aliasing
// filters, and the dry/wet mix around the circuit. Models are deleted through this base.
class AudioProcessor
{
public:
    AudioProcessor();
    virtual ~AudioProcessor() = default;

    virtual void setOversampling (int factor);
    virtual void setMix (double newMix);
    virtual void reset();
    virtual void setSampleRate (int rate);
    virtual void setNumChannels (int channels);
    // The circuit, per sample, in place.
    virtual void process (double* samples, unsigned numSamples) = 0;
    // The circuit's fixed filters for the processing rate.
    virtual void updateCoefficients() = 0;

    // One block of interleaved frames through the circuit, oversampled when the factor is 2 or more,
    // blended with the dry signal by the mix. Allocates nothing: long blocks go through in chunks.
    void processBlock (double* samples, int numFrames);

    // The rate the circuit runs at: the sample rate times the oversampling factor.
    double processingRate() const { return (double) sampleRate * (double) oversamplingFactor; }

    int sampleRate = 44100;
    int oversamplingFactor = 1;
    double numChannels = 2.0;
    double mix = 1.0;
    ZarvoFilters::ChebyshevIILowPass upsamplingFilter;
    ZarvoFilters::ChebyshevIILowPass downsamplingFilter;

private:
    void designAntiAliasing();
    void processChunk (double* samples, int numSamples);

    static constexpr int workSize = 4096;
    std::array<double, workSize> work {};
    std::array<double, workSize> dry {};
};
} // namespace Effects_OD

// The overdrive circuit: a drive stage with a soft clipper and the clean signal added back, a tone stage
// that blends a high-shelved and a darkened version, and a level stage into a final soft saturator.
class ts9 : public Effects_OD::AudioProcessor
{
public:
    ts9();

    void process (double* samples, unsigned numSamples) override;
    void updateCoefficients() override;

    // Control update from the drive, tone and level knobs (each 0..1).
    void setControls (double drive, double toneKnob, double levelKnob);

    // Clears every filter of the circuit.
    void clearCircuit();

    ZarvoFilters::OnePole inputHighPass;
    ZarvoFilters::OnePole clipperLowPass;
    ZarvoFilters::OnePole toneLowPass;
    ZarvoFilters::HighShelf<ZarvoFilters::DirectFormI> toneShelf;
    ZarvoFilters::OnePole toneHighPass;

    double gain = 0.0;
    double cutoff = 20000.0;
    double tone = 0.5;
    double level = 1.0;
    double driveFourth = 1.0;

    static double saturate (double u);

    static constexpr double inputHighPassHz = 720.0;
    static constexpr float toneLowPassHz = 723.4f;
    static constexpr double toneHighPassHz = 3170.0;
    static constexpr double shelfHz = 1600.0;
    static constexpr double shelfGainDb = 15.0;
    static constexpr double shelfSlope = 0.707;

private:
    bool circuitIsFinite() const;
};
