#include "engine/convolution/WavFileHeader.h"

#include "engine/convolution/RegularFileInputStream.h"

namespace WavFileHeader
{
namespace
{
juce::uint32 chunkName (const char* name) noexcept { return juce::ByteOrder::littleEndianInt (name); }

void fail (juce::String* reason, const char* why)
{
    if (reason != nullptr)
        *reason = why;
}

// Writes a chunk read from the stream, header and body, when it is whole and not too large.
bool copyChunk (juce::InputStream& in, juce::uint32 id, const Chunk& chunk, juce::MemoryOutputStream& out)
{
    if (! chunk.found || chunk.declaredLength > (juce::uint32) maxFormatChunkBytes
        || chunk.length < (juce::int64) chunk.declaredLength || ! in.setPosition (chunk.bodyStart))
        return false;

    juce::MemoryBlock body;
    if (in.readIntoMemoryBlock (body, (int) chunk.declaredLength) != (size_t) chunk.declaredLength)
        return false;

    out.writeInt ((int) id);
    out.writeInt ((int) chunk.declaredLength);
    out << body;
    if ((chunk.declaredLength & 1) != 0)
        out.writeByte (0);
    return true;
}
} // namespace

Layout findChunks (juce::InputStream& in)
{
    Layout layout;
    const auto size = in.getTotalLength();
    if (size < 12 || ! in.setPosition (0))
        return layout;

    const auto riff = (juce::uint32) in.readInt();
    in.readInt(); // the RIFF size: the walk goes by the stream's real size
    layout.isRF64 = riff == chunkName ("RF64");
    layout.isWav = (riff == chunkName ("RIFF") || layout.isRF64) && (juce::uint32) in.readInt() == chunkName ("WAVE");
    if (! layout.isWav)
        return layout;

    for (int n = 0; n < maxChunks && ! (layout.format.found && layout.data.found); ++n)
    {
        const auto start = in.getPosition();
        if (start + 8 > size)
            break;

        const auto id = (juce::uint32) in.readInt();
        Chunk chunk;
        chunk.found = true;
        chunk.declaredLength = (juce::uint32) in.readInt();
        chunk.bodyStart = start + 8;
        chunk.length = juce::jmin ((juce::int64) chunk.declaredLength, size - chunk.bodyStart);

        if (id == chunkName ("fmt ") && ! layout.format.found)
            layout.format = chunk;
        else if (id == chunkName ("data") && ! layout.data.found)
            layout.data = chunk;
        else if (id == chunkName ("ds64") && layout.isRF64 && n == 0)
            layout.sizeChunk = chunk;

        // Each step moves at least 8 bytes on, so the walk ends.
        const auto next = chunk.bodyStart + (juce::int64) chunk.declaredLength + (juce::int64) (chunk.declaredLength & 1);
        if (next > size || ! in.setPosition (next))
            break;
    }

    return layout;
}

std::unique_ptr<juce::AudioFormatReader> readFormat (const juce::File& file, juce::String* reason)
{
    RegularFileInputStream in (file.getFullPathName());
    if (! in.openedOk())
    {
        if (reason != nullptr)
            *reason = in.getFailureReason();
        return {};
    }

    const auto layout = findChunks (in);
    if (! layout.isWav)
    {
        fail (reason, "not a WAV file");
        return {};
    }

    // The kept chunks as a WAV file of their own, in the order the framework's reader expects; it judges
    // the format.
    juce::MemoryOutputStream chunks;
    if (layout.isRF64 && ! copyChunk (in, chunkName ("ds64"), layout.sizeChunk, chunks))
    {
        fail (reason, "RF64 size chunk missing or malformed");
        return {};
    }
    if (layout.format.declaredLength < 16 || ! copyChunk (in, chunkName ("fmt "), layout.format, chunks))
    {
        fail (reason, "format chunk missing, cut short or malformed");
        return {};
    }
    if (layout.data.found)
    {
        // The length the reader sees is at most what the file holds, so a file cut short in its data shows how
        // much sound it really has (RF64 keeps its length in the size chunk).
        chunks.writeInt ((int) chunkName ("data"));
        chunks.writeInt ((int) (layout.isRF64 ? layout.data.declaredLength : (juce::uint32) layout.data.length));
    }

    juce::MemoryOutputStream header;
    header.writeInt ((int) (layout.isRF64 ? chunkName ("RF64") : chunkName ("RIFF")));
    header.writeInt (layout.isRF64 ? -1 : (int) (4 + chunks.getDataSize()));
    header.writeInt ((int) chunkName ("WAVE"));
    header << chunks.getMemoryBlock();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (header.getMemoryBlock(), true), true));
    if (reader == nullptr)
        fail (reason, "not a readable WAV format");
    return reader;
}
} // namespace WavFileHeader
