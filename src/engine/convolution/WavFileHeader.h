#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The layout and format of a WAV file, read from its chunk headers alone, for checking a file before anything
// of it is used.
//
// The RIFF chunks are walked by their headers and skipped by seeking, so a huge file costs no more than a small
// one and a chunk's declared size never makes anything allocate or read that much. Only the format chunk (and
// RF64's size chunk) is read, when it is of a sensible size; with the data chunk's header it goes to the
// framework's WAV reader, so the format is judged exactly as the framework reads it. Metadata chunks, of any
// number and size (empty ones, at which the framework's reader stops looking, included), are skipped.
namespace WavFileHeader
{
// Chunk headers walked before the file is given up on (audio editors write a few dozen metadata chunks).
constexpr int maxChunks = 4096;
// Largest format or RF64 size chunk taken (the real ones are 16 to 40 bytes).
constexpr int maxFormatChunkBytes = 1024;

struct Chunk
{
    bool found = false;
    juce::int64 bodyStart = 0;        // position of the chunk's first byte after its header
    juce::uint32 declaredLength = 0;  // as its header says
    juce::int64 length = 0;           // what the stream really holds of it
};

struct Layout
{
    bool isWav = false; // a RIFF or RF64 header with the WAVE form type
    bool isRF64 = false;
    Chunk sizeChunk, format, data; // sizeChunk: RF64's ds64, the first chunk
};

// Walks the chunks of the WAV file that starts at the stream's position 0, by their headers: the stream is
// read 8 bytes per chunk and otherwise only seeked. It stops when the format and the data chunk are found, at
// the stream's end, at a chunk that runs past the end, or after maxChunks chunks. Leaves the stream anywhere.
Layout findChunks (juce::InputStream& in);

// A reader holding the file's format: sample rate, bits, sample kind, channels and the length the data chunk
// declares (at most what the file holds). It reads no samples: use it for the format only. Null when the file
// is not a regular file (a pipe or device is never waited for), cannot be opened, is no WAV file or its format
// chunk is missing or cut short; then `reason` (when given) says why.
std::unique_ptr<juce::AudioFormatReader> readFormat (const juce::File& file, juce::String* reason = nullptr);
} // namespace WavFileHeader
