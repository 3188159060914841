/*
 * Tests WavFileHeader, which reads a WAV file's format and chunk layout without the framework
 * reading the whole file. Results are checked against the framework's WavAudioFormat reader and
 * against hand-built RIFF files. The helpers writeChunk, pcmFormatChunk and riff assemble those
 * files byte by byte, so a chunk can declare a size its body does not have. The tests cover
 * walking past many metadata chunks, data lengths limited to the bytes present, RF64, and refusal
 * with a reason for inputs that are not WAV files, including a FIFO that must not block.
 */
#include "engine/convolution/WavFileHeader.h"

#include "support/TestEnvironment.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarvo::test;

namespace
{
// The format as the framework reads it from the whole file.
std::unique_ptr<juce::AudioFormatReader> fullReader (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // Passing true makes the reader own and delete the stream.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
}

// The declared length is written apart from the body so a test can claim more or fewer bytes than
// it writes; an odd body gets one pad byte, as RIFF keeps chunks at even offsets, and the pad is
// not counted in the declared length.
void writeChunk (juce::MemoryOutputStream& out, const char* id, juce::uint32 declaredLength, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt ((int) declaredLength);
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

juce::MemoryBlock pcmFormatChunk (int channels, int rate, int bits)
{
    juce::MemoryOutputStream fmt;
    // Format tag 1 is integer PCM; the fields that follow give byte rate and block align, e.g.
    // 48000 Hz mono 24 bit gives 144000 bytes per second and 3 bytes per frame.
    fmt.writeShort (1);
    fmt.writeShort ((short) channels);
    fmt.writeInt (rate);
    fmt.writeInt (rate * channels * bits / 8);
    fmt.writeShort ((short) (channels * bits / 8));
    fmt.writeShort ((short) bits);
    return fmt.getMemoryBlock();
}

// A RIFF WAV file from its chunks; the RIFF size is right for what is written.
juce::MemoryBlock riff (const juce::MemoryBlock& chunks, const char* id = "RIFF", int riffSize = -2)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    // -2 means the size is computed: 4 bytes for "WAVE" plus the chunks; any other value, such as
    // RF64's -1, is written as given.
    out.writeInt (riffSize == -2 ? (int) (4 + chunks.getSize()) : riffSize);
    out.write ("WAVE", 4);
    out << chunks;
    return out.getMemoryBlock();
}
} // namespace

TEST (WavFileHeader, ReadsTheFormatTheFrameworkReadsFromTheWholeFile)
{
    struct Case
    {
        double rate;
        int bits, channels, length;
    };
    // Bit depths and rates that the file reader refuses are included, since the header must still
    // report them as the framework does.
    const Case cases[] = { { 44100.0, 16, 1, 441 }, { 48000.0, 24, 1, 480 }, { 96000.0, 24, 2, 960 },
                           { 48000.0, 32, 1, 100 }, { 48000.0, 8, 1, 33 },   { 88200.0, 16, 1, 882 },
                           { 192000.0, 24, 1, 1920 } };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.bits) + "-" + juce::String ((int) c.rate) + "-" + juce::String (c.channels) + ".wav";
        const auto file = writeTempFile (makeWav (delta (c.length, 0, 0.5f), c.rate, c.bits, c.channels), name);
        const auto whole = fullReader (file);
        ASSERT_NE (whole, nullptr) << name;

        juce::String reason;
        const auto header = WavFileHeader::readFormat (file, &reason);
        ASSERT_NE (header, nullptr) << name << ": " << reason;
        EXPECT_EQ (header->sampleRate, whole->sampleRate) << name;
        EXPECT_EQ (header->bitsPerSample, whole->bitsPerSample) << name;
        EXPECT_EQ (header->usesFloatingPointData, whole->usesFloatingPointData) << name;
        EXPECT_EQ (header->numChannels, whole->numChannels) << name;
        EXPECT_EQ (header->lengthInSamples, whole->lengthInSamples) << name;
        EXPECT_EQ (header->lengthInSamples, c.length) << name;
    }
}

TEST (WavFileHeader, WalksPastMetadataChunksAndOnlyCountsTheDataTheFileHolds)
{
    // Two hundred metadata chunks between the format and the data, as audio editors write them, empty ones
    // (at which the framework's own reader stops looking) among them.
    juce::MemoryOutputStream chunks;
    writeChunk (chunks, "fmt ", 16, pcmFormatChunk (1, 48000, 24));
    for (int i = 0; i < 200; ++i)
        writeChunk (chunks, i % 2 == 0 ? "LIST" : "JUNK", (juce::uint32) (i % 7), juce::MemoryBlock ((size_t) (i % 7), true));
    writeChunk (chunks, "data", 300, juce::MemoryBlock (300, true));
    const auto many = writeTempFile (riff (chunks.getMemoryBlock()), "many-chunks.wav");
    const auto reader = WavFileHeader::readFormat (many);
    ASSERT_NE (reader, nullptr);
    // 300 data bytes at 3 bytes per 24-bit mono sample give 100 samples.
    EXPECT_EQ (reader->lengthInSamples, 100);
    juce::FileInputStream in (many);
    const auto layout = WavFileHeader::findChunks (in);
    // The data chunk is last and even-sized, so its body ends at the end of the file.
    EXPECT_EQ (layout.data.bodyStart, many.getSize() - 300);
    // 12 bytes of RIFF header plus the format chunk's 8-byte id and length.
    EXPECT_EQ (layout.format.bodyStart, 20);

    // A data chunk that claims 2 GB in a file of a few hundred bytes: the length is what is there.
    juce::MemoryOutputStream cut;
    writeChunk (cut, "fmt ", 16, pcmFormatChunk (1, 44100, 16));
    cut.write ("data", 4);
    cut.writeInt (0x7ffffff0);
    cut << juce::MemoryBlock (200, true);
    const auto cutFile = writeTempFile (riff (cut.getMemoryBlock()), "data-cut-short.wav");
    const auto cutReader = WavFileHeader::readFormat (cutFile);
    ASSERT_NE (cutReader, nullptr);
    // 200 bytes of 16-bit mono are 100 samples, whatever the data chunk claims.
    EXPECT_EQ (cutReader->lengthInSamples, 100);

    // A chunk that claims 4 GB before the format: nothing is read or allocated for it, and the file has no
    // usable format.
    juce::MemoryOutputStream huge;
    // The bext chunk declares far more than its 64 bytes, so skipping it passes the end of the
    // file and the format chunk after it is never reached.
    writeChunk (huge, "bext", 0xfffffff0u, juce::MemoryBlock (64, true));
    writeChunk (huge, "fmt ", 16, pcmFormatChunk (1, 44100, 16));
    EXPECT_EQ (WavFileHeader::readFormat (writeTempFile (riff (huge.getMemoryBlock()), "huge-bext.wav")), nullptr);
}

TEST (WavFileHeader, ReadsAnRF64File)
{
    juce::MemoryOutputStream chunks;
    juce::MemoryOutputStream ds64;
    // The ds64 body holds the 64-bit RIFF size (4 + 8+28 + 8+16 + 8+960), the data size 960 and
    // the sample count 480 (960 bytes of 16-bit mono), then a table count of 0: 28 bytes in all.
    ds64.writeInt64 (4 + 8 + 28 + 8 + 16 + 8 + 960);
    ds64.writeInt64 (960);
    ds64.writeInt64 (480);
    ds64.writeInt (0);
    writeChunk (chunks, "ds64", 28, ds64.getMemoryBlock());
    writeChunk (chunks, "fmt ", 16, pcmFormatChunk (1, 48000, 16));
    // 0xffffffff tells an RF64 reader to take the data size from ds64.
    writeChunk (chunks, "data", 0xffffffffu, juce::MemoryBlock (960, true));
    const auto file = writeTempFile (riff (chunks.getMemoryBlock(), "RF64", -1), "rf64.wav");

    const auto whole = fullReader (file);
    ASSERT_NE (whole, nullptr);
    const auto header = WavFileHeader::readFormat (file);
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->sampleRate, 48000.0);
    EXPECT_EQ (header->bitsPerSample, 16u);
    EXPECT_EQ (header->lengthInSamples, whole->lengthInSamples);
}

TEST (WavFileHeader, RefusesWhatIsNoWavFileWithoutWaiting)
{
    const auto good = makeWav (delta (100, 0), 48000.0, 24);
    juce::MemoryBlock truncated (good.getData(), 30); // cut inside the format chunk
    juce::MemoryBlock text;
    text.append ("just some text, saved as a .wav\n", 32);
    juce::MemoryOutputStream noFormat;
    writeChunk (noFormat, "data", 100, juce::MemoryBlock (100, true));
    juce::MemoryOutputStream shortFormat;
    // An 8-byte format chunk is shorter than the 16 bytes the PCM fields need.
    writeChunk (shortFormat, "fmt ", 8, juce::MemoryBlock (8, true));

    const auto empty = testHome().getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());

    // Each input must give no header and a reason, including a folder, a missing file and a device
    // that never ends.
    const juce::File files[] = {
        writeTempFile (truncated, "truncated.wav"),
        writeTempFile (text, "text.wav"),
        empty,
        writeTempFile (riff (noFormat.getMemoryBlock()), "no-format.wav"),
        writeTempFile (riff (shortFormat.getMemoryBlock()), "short-format.wav"),
        testHome(),
        testHome().getChildFile ("missing.wav"),
        juce::File ("/dev/zero"),
    };
    for (const auto& file : files)
    {
        juce::String reason;
        EXPECT_EQ (WavFileHeader::readFormat (file, &reason), nullptr) << file.getFullPathName();
        EXPECT_TRUE (reason.isNotEmpty()) << file.getFullPathName();
    }

    // A FIFO with no writer would block an ordinary open for reading forever.
    const auto fifo = testHome().getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    juce::String reason;
    EXPECT_EQ (WavFileHeader::readFormat (fifo, &reason), nullptr);
    EXPECT_EQ (reason, "not a regular file");
    // Removed afterwards because mkfifo fails on a path that already exists.
    fifo.deleteFile();
}
