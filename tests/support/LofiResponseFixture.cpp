/*
 * Builds a mono WAV response once, in memory, and hands out a pointer to its bytes and their size.
 */
#include "support/LofiResponseFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zarvo::test
{
static juce::MemoryBlock makeFixture()
{
    constexpr int frames = 1920;
    constexpr double rate = 192000.0;
    juce::AudioBuffer<float> response (1, frames);
    for (int i = 0; i < frames; ++i)
        response.setSample (0, i, (float) (0.5 * std::exp (-i / 20.0)));

    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        if (writer != nullptr)
        {
            // The writer deletes the stream it was given. If writer creation fails, the unique_ptr
            // frees the stream instead.
            stream.release(); // the writer owns the stream now
            writer->writeFromAudioSampleBuffer (response, 0, frames);
        }
    }
    return bytes;
}

LofiResponseData lofiResponseFixture()
{
    // The static keeps the bytes alive for the whole process, so the returned pointer stays valid.
    // If writing failed, the size is 0.
    static const juce::MemoryBlock bytes = makeFixture();
    return { bytes.getData(), bytes.getSize() };
}
} // namespace zarvo::test
