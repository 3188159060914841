/*
 * Reads and writes WAV files for the render tools. Reading accepts only the first channel, and
 * only for a rate, length and content the limits below allow. Each step returns false with a
 * reason in error on the first failure. Writing produces 24-bit PCM; the mono overload copies the
 * signal into a one-channel buffer and shares the same path.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zarvo::render
{
namespace
{
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 384000.0;
// Ten minutes at most; at 384 kHz that is 230,400,000 samples, which still fits an int.
constexpr double longestSeconds = 600.0;
} // namespace

bool readWavFile (const juce::File& file, MonoSignal& signal, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The stream is handed over with deleteStreamIfOpeningFails true: the reader owns it on
    // success, and it is deleted when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return false;
    }
    if (reader->sampleRate < lowestRate || reader->sampleRate > highestRate)
    {
        error = "unsupported sample rate " + juce::String (reader->sampleRate) + " Hz (8000 .. 384000)";
        return false;
    }
    if (reader->numChannels < 1 || reader->lengthInSamples <= 0)
    {
        error = "the file holds no samples";
        return false;
    }
    // Compared in double so a very long file cannot overflow; at 48 kHz the limit is 28,800,000
    // samples.
    if ((double) reader->lengthInSamples > longestSeconds * reader->sampleRate)
    {
        error = "longer than ten minutes";
        return false;
    }

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (1, length);
    // Reads the left (first) channel only, into the single-channel buffer.
    if (! reader->read (&buffer, 0, length, 0, true, false))
    {
        error = "the samples could not be read";
        return false;
    }

    signal.sampleRate = reader->sampleRate;
    signal.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    // Non-finite samples are refused only after the copy, so signal already holds them when this
    // returns false.
    for (float v : signal.samples)
        if (! std::isfinite (v))
        {
            error = "the file holds samples that are not numbers";
            return false;
        }
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                   juce::String& error)
{
    // Deleted first, since JUCE's output stream writes at the end of an existing file rather than
    // replacing it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
        return false;
    }
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

bool writeWavFile (const juce::File& file, const MonoSignal& signal, juce::String& error)
{
    juce::AudioBuffer<float> buffer (1, (int) signal.samples.size());
    buffer.copyFrom (0, 0, signal.samples.data(), (int) signal.samples.size());
    return writeWavFile (file, buffer, signal.sampleRate, error);
}
} // namespace zarvo::render
