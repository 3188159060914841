/*
 * Implements the oversampling base and the overdrive circuit model. processBlock cuts interleaved
 * frames into chunks that fit the fixed work area. When oversampling, it upsamples each chunk
 * through a low-pass and hands it to processChunk, which keeps a dry copy, runs the model's
 * in-place process and blends by mix; the result is then low-passed again and decimated. The
 * model's filters are tuned for processingRate, so updateCoefficients must follow setSampleRate;
 * setOversampling calls it itself.
 */
#include "engine/effects/OverdriveCircuit.h"

#include <algorithm>
#include <cmath>

namespace Effects_OD
{
AudioProcessor::AudioProcessor()
{
    designAntiAliasing();
}

void AudioProcessor::designAntiAliasing()
{
    // Normalised to a sample rate of 1: half the base rate, relative to the oversampled rate.
    const double cutoff = (0.5 * sampleRate) / ((double) sampleRate * oversamplingFactor);
    // The sample rate cancels out, so the cutoff is 0.5 / factor and only the factor moves it:
    // factor 4 gives 0.125, factor 1 gives 0.5.
    upsamplingFilter.setup (6, 1.0, cutoff, 9.0);
    downsamplingFilter.setup (6, 1.0, cutoff, 9.0);
}

void AudioProcessor::setOversampling (int factor)
{
    // Factors below 1 become 1; processBlock oversamples only from 2 upward.
    oversamplingFactor = std::max (1, factor);
    designAntiAliasing();
    updateCoefficients();
}

void AudioProcessor::setMix (double newMix) { mix = newMix; }

void AudioProcessor::reset()
{
    upsamplingFilter.reset();
    downsamplingFilter.reset();
    designAntiAliasing();
}

void AudioProcessor::setSampleRate (int rate) { sampleRate = rate; }

void AudioProcessor::setNumChannels (int channels) { numChannels = (double) channels; }

void AudioProcessor::processChunk (double* samples, int numSamples)
{
    // The copy must come before process, since the circuit overwrites the samples in place.
    std::copy (samples, samples + numSamples, dry.begin());
    process (samples, (unsigned) numSamples);
    // A mix of 1 gives only the circuit and 0 only the dry copy; mix 0.25 yields 0.25 of the
    // circuit plus 0.75 of the dry signal.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = samples[i] * mix + dry[(size_t) i] * (1.0 - mix);
}

void AudioProcessor::processBlock (double* samples, int numFrames)
{
    const int channels = std::max (1, (int) numChannels);
    // Interleaved sample count: 256 frames of 2 channels give 512.
    const int total = numFrames * channels;
    if (total <= 0)
        return;

    if (oversamplingFactor < 2)
    {
        for (int start = 0; start < total; start += workSize)
            processChunk (samples + start, std::min (workSize, total - start));
        return;
    }

    // Oversampled: every frame repeated `factor` times, band-limited, through the circuit, band-limited
    // again and decimated. Chunks of whole frames that fit the work area once oversampled.
    const int factor = oversamplingFactor;
    // With the work area of 4096, factor 4 and one channel, chunks hold 1024 frames, filling the
    // work area exactly.
    const int framesPerChunk = std::max (1, workSize / (factor * channels));
    for (int frame = 0; frame < numFrames; frame += framesPerChunk)
    {
        const int frames = std::min (framesPerChunk, numFrames - frame);
        double* in = samples + frame * channels;
        int n = 0;
        // Each frame is repeated `factor` times and smoothed by the low-pass; interleaved channels
        // all pass through the one filter in turn.
        for (int f = 0; f < frames; ++f)
            for (int r = 0; r < factor; ++r)
                for (int ch = 0; ch < channels; ++ch)
                    work[(size_t) n++] = upsamplingFilter.processSample (in[f * channels + ch]);

        processChunk (work.data(), n);

        // Band-limits again before decimation so the harmonics the circuit made above the base
        // Nyquist do not fold back.
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = downsamplingFilter.processSample (work[(size_t) i]);
        // Keeps the first copy of each repeated frame: with factor 4 and one channel, work[0],
        // work[4], work[8] and so on.
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < channels; ++ch)
                in[f * channels + ch] = work[(size_t) (f * factor * channels + ch)];
    }
}
} // namespace Effects_OD

// Tunes the filters for the defaults (44100 Hz, no oversampling); gain stays 0 until setControls
// runs.
ts9::ts9()
{
    updateCoefficients();
}

// The output never exceeds 0.33 in magnitude; u = 1 gives about 0.7604 before scaling, so about
// 0.251.
double ts9::saturate (double u)
{
    const double m = u * 0.1071000671 + u / (u * 0.37011709966 * u + 1.1605589854);
    return std::clamp (m, -1.0, 1.0) * 0.33;
}

void ts9::updateCoefficients()
{
    // Rebuilding the clipper from the stored cutoff keeps setControls' value after a rate change.
    const double fs = processingRate();
    inputHighPass.setHighPass (inputHighPassHz, fs);
    clipperLowPass.setLowPass (cutoff, fs);
    toneLowPass.setLowPass ((double) toneLowPassHz, fs);
    toneShelf.setup (fs, shelfHz, shelfGainDb, shelfSlope);
    toneHighPass.setHighPass (toneHighPassHz, fs);
}

void ts9::setControls (double drive, double toneKnob, double levelKnob)
{
    tone = toneKnob;
    level = levelKnob / 10.0;
    // Drive 0.5 gives driveFourth 0.0625, a gain of about 18.23 (+25.2 dB) and a clipper cutoff of
    // 19250 Hz.
    driveFourth = drive * drive * drive * drive;
    gain = driveFourth * 112.20184543018587 + 11.220184543019098; // +21 dB, up to about +41.8 dB
    cutoff = 20000.0 - 12000.0 * driveFourth;
    clipperLowPass.setLowPass (cutoff, processingRate());
}

void ts9::process (double* samples, unsigned numSamples)
{
    constexpr double antiDenormal = 1e-23;
    // Level falls as drive rises, by up to 70% at full drive: drive 0.5 keeps about 0.956 of it.
    const double compensation = level * (1.0 - 0.7 * driveFourth);

    for (unsigned i = 0; i < numSamples; ++i)
    {
        const double clean = samples[i];

        // The tiny offset keeps the filters' states away from denormal numbers during silence.
        double y = inputHighPass.process (gain * clean * 0.8 + antiDenormal);
        // Symmetric soft clip: the result stays inside -1..1, and small values pass almost
        // unchanged.
        y = y > 0.0 ? 1.0 - std::exp (-y) : -(1.0 - std::exp (y));
        y = clipperLowPass.process (y + antiDenormal);

        // The clean input is added back to the clipped drive before the saturator.
        const double m = saturate (3.0 * (clean + y));

        const double s = toneLowPass.process (m + antiDenormal);
        const double h = toneHighPass.process (s * 0.822172 + antiDenormal);
        const double k = toneShelf.processSample (s);

        // Tone 1 gives only the shelved signal, tone 0 only the darkened signal minus its
        // high-passed copy.
        double out = (k * tone + (s - h) * (1.0 - tone)) * compensation;
        // +20.9 dB into the last saturator: the level knob drives it too.
        out = saturate (out * 11.091748152623481 * 3.0);
        samples[i] = out;
    }

    // A NaN or infinity in a filter would stay there for good.
    if (! circuitIsFinite())
        clearCircuit();
}

bool ts9::circuitIsFinite() const
{
    // Any NaN or infinity in any state makes the sum non-finite.
    const double sum = inputHighPass.x1 + inputHighPass.y1 + clipperLowPass.x1 + clipperLowPass.y1 + toneLowPass.x1
                       + toneLowPass.y1 + toneHighPass.x1 + toneHighPass.y1 + toneShelf.state.x1 + toneShelf.state.x2
                       + toneShelf.state.y1 + toneShelf.state.y2;
    return std::isfinite (sum);
}

void ts9::clearCircuit()
{
    inputHighPass.reset();
    clipperLowPass.reset();
    toneLowPass.reset();
    toneShelf.reset();
    toneHighPass.reset();
}
