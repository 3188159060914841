#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace zarvo::render
{
// A mono signal and its rate.
struct MonoSignal
{
    std::vector<float> samples;
    double sampleRate = 48000.0;
};

// Reads a WAV file as a mono signal (the first channel). Anything the processor could not play is refused
// with a reason in `error`: a file that is no WAV file, a rate outside 8 kHz .. 384 kHz, no samples, more
// than ten minutes, or samples that are not finite.
bool readWavFile (const juce::File& file, MonoSignal& signal, juce::String& error);

// Writes 24-bit PCM WAV with one channel per buffer channel; false with a reason when it cannot.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                   juce::String& error);
bool writeWavFile (const juce::File& file, const MonoSignal& signal, juce::String& error);
} // namespace zarvo::render
