/*
 * Builds WAV files in memory for tests, either through the framework's writer or byte by byte for
 * 32-bit integer PCM. withChunksBeforeData walks an existing file's chunks to find "data" and
 * splices metadata chunks in front of it, then corrects the RIFF size. delta and writeTempFile
 * make impulse responses and put bytes on disk below the test home.
 */
#include "support/WavFixtures.h"

#include "support/TestEnvironment.h"

#include <cstring>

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
        // On failure the writer never took the stream, so it is deleted here; on success the
        // writer owns and deletes it.
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        juce::AudioBuffer<float> buffer (channels, (int) samples.size());
        // Every channel gets the same samples.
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
    // The RIFF size is everything after these 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8
    // for the data header make 36.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // integer PCM
    out.writeShort (1);
    out.writeInt ((int) rate);
    // Mono, 4 bytes per sample: byte rate is rate * 4 and each frame (block align) is 4 bytes.
    out.writeInt ((int) rate * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (float s : samples)
        out.writeInt ((int) juce::jlimit (-2147483647.0, 2147483647.0, (double) s * 2147483647.0));
    return out.getMemoryBlock();
}

namespace
{
void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    // The size field keeps the odd length; one zero byte pads the chunk to an even size.
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

juce::MemoryBlock withChunksBeforeData (const juce::MemoryBlock& wav, int count)
{
    // The framework writes RIFF, WAVE, then "fmt " and "data" (and nothing else for plain PCM).
    const auto* bytes = static_cast<const char*> (wav.getData());
    const auto size = (int) wav.getSize();
    int dataAt = 12;
    // Starts after the 12-byte RIFF/WAVE header and steps over each chunk's 8-byte header plus its
    // stated size.
    while (dataAt + 8 <= size && std::memcmp (bytes + dataAt, "data", 4) != 0)
        dataAt += 8 + (int) juce::ByteOrder::littleEndianInt (bytes + dataAt + 4);
    // With no "data" chunk found, the file is returned unchanged.
    if (dataAt + 8 > size)
        return wav;

    juce::MemoryOutputStream chunks;
    for (int i = 0; i < count; ++i)
    {
        // The four kinds repeat in turn: i = 0, 4, 8 give LIST, 1, 5 bext, 2 iXML and 3, 7 JUNK.
        switch (i % 4)
        {
            case 0:
            {
                juce::MemoryOutputStream list;
                list.write ("INFO", 4);
                // The name carries a terminating zero, e.g. "Take 0" plus it is 7 bytes, an odd
                // body that gets padded.
                writeChunk (list, "INAM", textBlock ("Take " + juce::String (i) + juce::String::charToString (0)));
                writeChunk (list, "ISFT", textBlock (juce::String ("Editor") + juce::String::charToString (0)));
                writeChunk (chunks, "LIST", list.getMemoryBlock());
                break;
            }
            case 1:
            {
                juce::MemoryBlock bext (602, true);
                bext.copyFrom ("Broadcast description", 0, 21);
                writeChunk (chunks, "bext", bext);
                break;
            }
            case 2:
                writeChunk (chunks, "iXML", textBlock ("<?xml version=\"1.0\"?><BWFXML><NOTE>" + juce::String (i) + "</NOTE></BWFXML>"));
                break;
            default:
                // JUNK sizes run (i % 7) * 13: i = 3 gives 39 bytes (odd), i = 7 gives an empty
                // chunk.
                writeChunk (chunks, "JUNK", juce::MemoryBlock ((size_t) (i % 7) * 13, true));
                break;
        }
    }

    juce::MemoryOutputStream out;
    out.write (bytes, (size_t) dataAt);
    out.write (chunks.getData(), chunks.getDataSize());
    out.write (bytes + dataAt, (size_t) (size - dataAt));
    auto result = out.getMemoryBlock();
    // Rewrites the RIFF length at offset 4, little-endian, as the new total size minus 8.
    const auto riffLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) result.getSize() - 8);
    result.copyFrom (&riffLength, 4, 4);
    return result;
}

std::vector<float> delta (int length, int delay, float gain)
{
    std::vector<float> h ((size_t) length, 0.0f);
    // A delay outside the length leaves an all-zero response.
    if (delay >= 0 && delay < length)
        h[(size_t) delay] = gain;
    return h;
}

juce::File writeTempFile (const juce::MemoryBlock& bytes, const juce::String& name)
{
    // All fixtures go in one folder below the test home; a file of the same name is replaced.
    auto folder = testHome().getChildFile ("fixtures");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace zarvo::test
