#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace zarvo::test
{
// A WAV file in memory, written by the framework: `channels` copies of the samples, integer PCM of 8, 16 or
// 24 bits (32 bits come out as the framework's floating-point form).
juce::MemoryBlock makeWav (const std::vector<float>& samples, double rate, int bits, int channels = 1);

// A 32-bit integer PCM WAV file written by hand (the framework writes 32 bits as float).
juce::MemoryBlock makeInt32Wav (const std::vector<float>& samples, double rate);

// The WAV file with `count` metadata chunks put between its format and data chunks, as audio editors write
// them: LIST/INFO, bext, iXML and JUNK in turn, some of odd length (padded to an even size), some empty.
juce::MemoryBlock withChunksBeforeData (const juce::MemoryBlock& wav, int count);

// An impulse of `gain` at `delay`, `length` samples long.
std::vector<float> delta (int length, int delay = 0, float gain = 1.0f);

// Writes bytes to a fresh file below the test home and returns it.
juce::File writeTempFile (const juce::MemoryBlock& bytes, const juce::String& name);
} // namespace zarvo::test
