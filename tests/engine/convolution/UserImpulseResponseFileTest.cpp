#include "engine/convolution/UserImpulseResponseFile.h"

#include "support/WavFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
struct FormatCase
{
    const char* name;
    double rate;
    int bits;
    int channels;
    int length;
    bool accepted;
};

const FormatCase formatCases[] = {
    { "16-bit-44100", 44100.0, 16, 1, 441, true },
    { "24-bit-48000", 48000.0, 24, 1, 480, true },
    { "16-bit-96000", 96000.0, 16, 1, 960, true },
    { "24-bit-96000-stereo", 96000.0, 24, 2, 960, true },
    { "24-bit-44100-one-sample", 44100.0, 24, 1, 1, true },
    { "32-bit-float-48000", 48000.0, 32, 1, 480, false },
    { "8-bit-48000", 48000.0, 8, 1, 480, false },
    { "16-bit-88200", 88200.0, 16, 1, 882, false },
    { "24-bit-22050", 22050.0, 24, 1, 220, false },
    { "16-bit-48000-empty", 48000.0, 16, 1, 0, false },
    { "16-bit-44100-eleven-seconds", 44100.0, 16, 1, 44100 * 11, false },
};
} // namespace

TEST (UserImpulseResponseFile, AcceptsOnlyTheSupportedWavForms)
{
    for (const auto& c : formatCases)
    {
        const auto file = writeTempFile (makeWav (delta (c.length, 0, 0.5f), c.rate, c.bits, c.channels),
                                         juce::String (c.name) + ".wav");
        const auto result = UserImpulseResponseFile::read (file.getFullPathName());
        EXPECT_EQ (result.accepted, c.accepted) << c.name << ": " << result.reason;
        if (c.accepted)
        {
            EXPECT_TRUE (result.reason.isEmpty()) << c.name;
            EXPECT_EQ (result.sampleRate, c.rate) << c.name;
            EXPECT_EQ (result.response.getNumChannels(), 1) << c.name;
            EXPECT_EQ (result.response.getNumSamples(), c.length) << c.name;
            EXPECT_NEAR (result.response.getSample (0, 0), 0.5f, 1e-3f) << c.name;
        }
        else
        {
            EXPECT_FALSE (result.reason.isEmpty()) << c.name;
            EXPECT_EQ (result.response.getNumSamples(), 0) << c.name;
        }
    }
}

TEST (UserImpulseResponseFile, Refuses32BitIntegerSamples)
{
    const auto file = writeTempFile (makeInt32Wav (delta (480, 0, 0.5f), 48000.0), "int32.wav");
    const auto result = UserImpulseResponseFile::read (file.getFullPathName());
    EXPECT_FALSE (result.accepted);
}

TEST (UserImpulseResponseFile, RefusesPathsThatAreNoWavFile)
{
    juce::MemoryBlock garbage;
    garbage.append ("RIFF....WAVEnot really", 22);
    const auto garbageFile = writeTempFile (garbage, "garbage.wav");
    const auto emptyFile = writeTempFile ({}, "empty.wav");
    const auto goodFile = writeTempFile (makeWav (delta (100, 0), 48000.0, 24), "good.wav");

    const juce::String paths[] = {
        "",
        "relative/good.wav",
        "good.wav",
        testHome().getChildFile ("missing.wav").getFullPathName(),
        testHome().getFullPathName(),
        garbageFile.getFullPathName(),
        emptyFile.getFullPathName(),
        "memory:k_u_l.wav",
    };
    for (const auto& path : paths)
    {
        const auto result = UserImpulseResponseFile::read (path);
        EXPECT_FALSE (result.accepted) << path;
        EXPECT_FALSE (result.reason.isEmpty()) << path;
    }

    EXPECT_TRUE (UserImpulseResponseFile::read (goodFile.getFullPathName()).accepted);
}
