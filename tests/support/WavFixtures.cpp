#include "support/WavFixtures.h"

#include "support/TestEnvironment.h"

namespace zarvo::test
{
juce::MemoryBlock makeWav (const std::vector<float>& samples, double rate, int bits, int channels)
{
    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, rate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        juce::AudioBuffer<float> buffer (channels, (int) samples.size());
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, samples.data(), (int) samples.size());
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return block;
}

juce::MemoryBlock makeInt32Wav (const std::vector<float>& samples, double rate)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (uint32_t) (samples.size() * 4);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // integer PCM
    out.writeShort (1);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (float s : samples)
        out.writeInt ((int) juce::jlimit (-2147483647.0, 2147483647.0, (double) s * 2147483647.0));
    return out.getMemoryBlock();
}

std::vector<float> delta (int length, int delay, float gain)
{
    std::vector<float> h ((size_t) length, 0.0f);
    if (delay >= 0 && delay < length)
        h[(size_t) delay] = gain;
    return h;
}

juce::File writeTempFile (const juce::MemoryBlock& bytes, const juce::String& name)
{
    auto folder = testHome().getChildFile ("fixtures");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace zarvo::test
