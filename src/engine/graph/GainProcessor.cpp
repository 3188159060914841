/*
 * Maps the drive knob onto a decibel range taken from the model and applies the result as one
 * linear gain to the whole buffer. setSoundSettings publishes the range through two atomics. Each
 * processBlock copies them into the heard pair unless a change of sound is held, so one block
 * plays one consistent range. reset only raises a flag, and the next processBlock clears the
 * gain's state.
 */
#include "engine/graph/GainProcessor.h"

GainProcessor::GainProcessor (std::shared_ptr<SoundSettings> settings)
    : ZarvoAudioProcessorBase (std::move (settings))
{
    // A zero ramp makes each new gain take effect at once, with no smoothing across blocks.
    gain.setRampDurationSeconds (0.0);
    gain.setGainLinear (1.0f);
}

GainProcessor::~GainProcessor() = default;

void GainProcessor::setSoundSettings (const std::shared_ptr<SoundSettings>& settings)
{
    ZarvoAudioProcessorBase::setSoundSettings (settings);
    if (settings == nullptr)
        return;
    const auto range = settings->maxMinSettings[(size_t) rangeIndex];
    minDb.store (range.min, std::memory_order_relaxed);
    maxDb.store (range.max, std::memory_order_relaxed);
}

void GainProcessor::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    // jmax keeps a negative block size from wrapping when cast to uint32; one channel because
    // nodes are mono.
    gain.prepare ({ rate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 1 });
    // Preparing starts the gain afresh, so a reset still pending is dropped.
    resetRequested.store (false, std::memory_order_relaxed);
}

void GainProcessor::reset()
{
    resetRequested.store (true, std::memory_order_release);
}

float GainProcessor::gainForDrive (float drive) const noexcept
{
    return gainForDrive (drive, minDb.load (std::memory_order_relaxed), maxDb.load (std::memory_order_relaxed));
}

float GainProcessor::gainForDrive (float drive, float low, float high) noexcept
{
    // Linear in decibels: drive 0.5 on -24..24 gives 0 dB, a gain of 1; drive 0 gives -24 dB,
    // about 0.063.
    const float dB = (high - low) * drive + low;
    return juce::Decibels::decibelsToGain (dB);
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // exchange tests and clears the flag in one step, so a reset requested during this block is
    // kept for the next.
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        gain.reset();

    // Without a knob (never the case in this system) the signal passes.
    if (driveParameter == nullptr)
        return;

    // While a change of sound is held, the previous range keeps playing.
    if (! newSettingsHeld())
    {
        heardMinDb = minDb.load (std::memory_order_relaxed);
        heardMaxDb = maxDb.load (std::memory_order_relaxed);
    }
    gain.setGainLinear (gainForDrive (driveParameter->load (std::memory_order_relaxed), heardMinDb, heardMaxDb));
    auto block = juce::dsp::AudioBlock<float> (buffer);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}
