#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A user's impulse-response file, checked and read. Paths reach the system from the file chooser but also
// from saved states and presets, so every path gets the same checks before any of it is used: an absolute
// path to a readable WAV file of 16 or 24 bit integer samples, at 44100, 48000 or 96000 Hz, with at least
// one sample and at most maxSeconds of sound.
struct UserImpulseResponseFile
{
    static constexpr double maxSeconds = 10.0;

    // True when the file passed every check; then response and sampleRate hold it.
    bool accepted = false;
    // Why the file was refused (empty when accepted), for the diagnostic line.
    juce::String reason;
    juce::AudioBuffer<float> response;
    double sampleRate = 0.0;

    // Checks and reads the file at path. Runs on the message thread (it reads the whole file).
    static UserImpulseResponseFile read (const juce::String& path);

    // Only the format checks, on an open reader: bits, sample kind, rate, channels and length.
    static juce::String checkFormat (const juce::AudioFormatReader& reader);
};
