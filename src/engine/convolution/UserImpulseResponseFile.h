#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A user's impulse-response file, checked and read. Paths reach the system from the file chooser but also
// from saved states and presets, so every path gets the same checks before any of it is used: an absolute
// path to a regular file (no pipe, device or socket, which could block or have side effects when opened) of
// at most maxFileBytes, holding a WAV file of 16 or 24 bit integer samples, at 44100, 48000 or 96000 Hz,
// with at least one sample and at most maxSeconds of sound.
struct UserImpulseResponseFile
{
    static constexpr double maxSeconds = 10.0;
    // Ten seconds of 24-bit stereo at 96 kHz take under 6 MB; the rest leaves room for the metadata that
    // audio editors write.
    static constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

    // True when the file passed every check; then response and sampleRate hold it.
    bool accepted = false;
    // Why the file was refused (empty when accepted), for the diagnostic line.
    juce::String reason;
    juce::AudioBuffer<float> response;
    double sampleRate = 0.0;

    // Checks and reads the file at path. A file system that does not answer (a stalled network share) holds
    // this call up for as long as it likes: never call it on the message thread or the audio thread.
    static UserImpulseResponseFile read (const juce::String& path);

    // The checks and the reading of a whole file already in memory.
    static UserImpulseResponseFile readFromMemory (const juce::MemoryBlock& bytes);

    // Only the format checks, on an open reader: bits, sample kind, rate, channels and length.
    static juce::String checkFormat (const juce::AudioFormatReader& reader);

    // Reads all of the regular file at the absolute path into bytes when it holds at most maxBytes; otherwise
    // returns why not. Pipes and devices are never opened in a way that waits for a writer.
    static juce::String readRegularFile (const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes);

    // The WAV file with only its format and data chunks. Audio editors put metadata chunks (LIST, bext, iXML,
    // JUNK and others, dozens of them, some empty) before the data, and the framework's reader stops looking
    // for the data at the first empty chunk it does not know. A data chunk that claims more bytes than the
    // file holds keeps the bytes there are. Bytes that are no RIFF WAVE file holding both chunks come back
    // as they are.
    static juce::MemoryBlock withoutMetadata (const juce::MemoryBlock& wav);

    // True for a path in the Windows device namespace (\\.\ and \\?\ followed by a device or pipe), which is
    // never a plain file.
    static bool isWindowsDevicePath (const juce::String& path);
};
