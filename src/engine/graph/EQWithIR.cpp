#include "engine/graph/EQWithIR.h"

EQWithIR::EQWithIR (std::shared_ptr<SoundSettings> settings, ConvolutionLoader& queue, int band)
    : ZarvoAudioProcessorBase (settings),
      bandIndex (juce::jlimit (0, 3, band)),
      lowIr (settings, queue, 0.0f),
      highIr (settings, queue, 0.0f)
{
}

EQWithIR::~EQWithIR() = default;

void EQWithIR::setSoundSettings (const std::shared_ptr<SoundSettings>& settings)
{
    ZarvoAudioProcessorBase::setSoundSettings (settings);
    if (settings == nullptr)
        return;

    const auto& band = settings->internalAmpSettings.eqSettings[(size_t) bandIndex];
    if (band.highIrFileName.isNotEmpty())
        highIr.loadImpulseResponseFromUrl (band.highIrFileName);
    if (band.lowIrFileName.isNotEmpty())
        lowIr.loadImpulseResponseFromUrl (band.lowIrFileName);
    eqGain.store (band.gain, std::memory_order_relaxed);
    realisticGain.store (band.realisticGain, std::memory_order_relaxed);
}

void EQWithIR::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    dryWet.prepare ({ rate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 1 });
    lowIr.prepareToPlay (rate, maximumExpectedSamplesPerBlock);
    highIr.prepareToPlay (rate, maximumExpectedSamplesPerBlock);
    preparedBlockSize = lowIr.getPreparedBlockSize();
    resetRequested.store (false, std::memory_order_relaxed);
}

void EQWithIR::reset()
{
    resetRequested.store (true, std::memory_order_release);
    lowIr.reset();
    highIr.reset();
}

float EQWithIR::wetGainForKnob (float k) const noexcept
{
    return wetGainForKnob (k, eqGain.load (std::memory_order_relaxed), realisticGain.load (std::memory_order_relaxed));
}

float EQWithIR::wetGainForKnob (float k, float base, float realistic) noexcept
{
    if (k < 0.5f)
        return base;
    const auto u = (float) (2.0 * ((double) k - 0.5));
    return (2.0f - u) * u * realistic + base;
}

void EQWithIR::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        dryWet.reset();

    if (! newSettingsHeld())
    {
        heardEqGain = eqGain.load (std::memory_order_relaxed);
        heardRealisticGain = realisticGain.load (std::memory_order_relaxed);
    }

    // Without a knob (never the case in this system), or before preparation, the signal passes.
    if (bandParameter == nullptr || preparedBlockSize <= 0)
        return;

    const float k = bandParameter->load (std::memory_order_relaxed);
    if (! std::isfinite (k))
        return;

    // At the centre the wet share |2k - 1| is exactly 0 and the mix's gains apply at once, so the output is
    // exactly the input: no convolution runs. Both sides still pass new responses on, so that they load now.
    const float share = std::abs (2.0f * k - 1.0f);
    if (share == 0.0f)
    {
        lowIr.applyPendingChange();
        highIr.applyPendingChange();
        return;
    }

    auto& response = k < 0.5f ? lowIr : highIr;

    // The idle side only passes a new response on, so that it loads now rather than when the knob next
    // crosses the centre.
    (k < 0.5f ? highIr : lowIr).applyPendingChange();

    const float g = wetGainForKnob (k, heardEqGain, heardRealisticGain);
    const bool inputIsClear = buffer.hasBeenCleared();

    forEachMonoPiece (buffer, preparedBlockSize, [&] (juce::dsp::AudioBlock<float> piece) {
        const auto n = (int) piece.getNumSamples();
        if (inputIsClear)
            dryWet.dryBuffer.clear (0, 0, n);
        else
            dryWet.dryBuffer.copyFrom (0, 0, piece.getChannelPointer (0), n);

        response.processResponse (piece);
        applyNodeGain (piece, g);

        dryWet.mix.store (share, std::memory_order_release);
        dryWet.process (juce::dsp::ProcessContextReplacing<float> (piece));
    });
}
