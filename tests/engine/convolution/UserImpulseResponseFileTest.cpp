/*
 * Tests how UserImpulseResponseFile turns a path or bytes into an impulse response, checking its
 * accepted flag, its reason text, its sample rate and its response buffer. Each case writes
 * fixture bytes to a temporary file with writeTempFile and makeWav and then reads that file back.
 * An accepted result carries an empty reason and a response with one channel, while a refused one
 * carries a reason and an empty buffer. The special-file test runs each read on a detached thread
 * and waits a bounded time, so a read that blocks shows up as a failure instead of a hang.
 */
#include "engine/convolution/UserImpulseResponseFile.h"

#include "support/WavFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zarvo::test;

namespace
{
// One fixture file: name is both its file name and its failure label, rate, bits, channels and
// length go to makeWav, and accepted is the outcome read must report.
struct FormatCase
{
    const char* name;
    double rate;
    int bits;
    int channels;
    int length;
    bool accepted;
};

// Accepted rows are 16 or 24 bit at 44100, 48000 or 96000, including stereo and a single sample;
// each refused row changes one thing: bit depth, rate, zero length, or eleven seconds at 44100
// (485100 samples).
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
            // The stereo row also expects one channel, so the response is mono whatever the file
            // holds.
            EXPECT_EQ (result.response.getNumChannels(), 1) << c.name;
            EXPECT_EQ (result.response.getNumSamples(), c.length) << c.name;
            EXPECT_NEAR (result.response.getSample (0, 0), 0.5f, 1e-3f) << c.name;
        }
        else
        {
            EXPECT_FALSE (result.reason.isEmpty()) << c.name;
            // A refused result must not leave a partly read buffer behind.
            EXPECT_EQ (result.response.getNumSamples(), 0) << c.name;
        }
    }
}

TEST (UserImpulseResponseFile, Refuses32BitIntegerSamples)
{
    // A separate fixture is needed because makeWav's 32-bit row is the float case; integer 32-bit
    // samples are refused as well.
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

    // Empty, relative, bare-name, missing, folder, garbage, empty-file and prefixed paths must
    // each be refused with a reason; the bare name matches the good file's name, so it is the form
    // of the path that is refused.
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

    // The good file passes, so every refusal above comes from the path and not from the reader
    // failing on everything.
    EXPECT_TRUE (UserImpulseResponseFile::read (goodFile.getFullPathName()).accepted);
}

// Audio editors write dozens of metadata chunks before the samples, some of them empty; every one of these
// files holds the same 480 samples.
TEST (UserImpulseResponseFile, ReadsTheDataBehindAnyNumberOfMetadataChunks)
{
    const auto samples = delta (480, 3, 0.5f);
    const auto plain = makeWav (samples, 48000.0, 24);

    // A data chunk that claims more than the file holds (a recording cut short) keeps what is there.
    auto cutShort = withChunksBeforeData (plain, 9);
    // At 24 bits mono each sample takes 3 bytes, so cutting 30 bytes loses 10 samples: 480 becomes
    // the 470 expected below.
    cutShort.setSize (cutShort.getSize() - 30);

    const struct { const char* name; juce::MemoryBlock bytes; int length; } cases[] = {
        { "no chunks", plain, 480 },
        { "one chunk", withChunksBeforeData (plain, 1), 480 },
        { "200 chunks", withChunksBeforeData (plain, 200), 480 },
        { "cut short", cutShort, 470 },
    };
    for (const auto& c : cases)
    {
        const auto file = writeTempFile (c.bytes, juce::String ("chunks-") + c.name + ".wav");
        const auto result = UserImpulseResponseFile::read (file.getFullPathName());
        ASSERT_TRUE (result.accepted) << c.name << ": " << result.reason;
        ASSERT_EQ (result.response.getNumSamples(), c.length) << c.name;
        // Every kept sample must match the fixture, so skipping chunks may not shift the data by
        // even one sample.
        for (int i = 0; i < c.length; ++i)
            ASSERT_NEAR (result.response.getSample (0, i), samples[(size_t) i], 1e-6f) << c.name << " at " << i;
    }

    // Bytes that hold no format or no data chunk are left to the framework's reader, which refuses them.
    juce::MemoryBlock noData (plain.getData(), 36);
    EXPECT_FALSE (UserImpulseResponseFile::readFromMemory (noData).accepted);
    // withoutMetadata hands back bytes it cannot parse unchanged rather than an empty block.
    EXPECT_EQ (UserImpulseResponseFile::withoutMetadata (noData), noData);
}

// A pipe blocks whoever opens it until a writer comes, a device may never end or may act on being opened: only
// regular files are read, and only up to the size limit. Every wait here is bounded, so a read that does block
// fails the test instead of hanging it.
TEST (UserImpulseResponseFile, ReadsOnlyRegularFilesOfBoundedSize)
{
    const auto folder = testHome().getChildFile ("special");
    folder.createDirectory();
    const auto fifo = folder.getChildFile ("pipe.wav");
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto good = writeTempFile (makeWav (delta (100, 0), 48000.0, 24), "regular.wav");
    const auto linkToGood = folder.getChildFile ("link-to-regular.wav");
    const auto linkToPipe = folder.getChildFile ("link-to-pipe.wav");
    linkToGood.deleteFile();
    linkToPipe.deleteFile();
    ASSERT_EQ (::symlink (good.getFullPathName().toRawUTF8(), linkToGood.getFullPathName().toRawUTF8()), 0);
    // The link to the pipe must still be refused, so the regular-file check applies to what a link
    // points at; the link to the regular file must still be read.
    ASSERT_EQ (::symlink (fifo.getFullPathName().toRawUTF8(), linkToPipe.getFullPathName().toRawUTF8()), 0);

    // A sparse file one byte over the limit: its size is refused before anything is read.
    const auto huge = folder.getChildFile ("huge.wav");
    huge.create();
    // truncate makes a sparse file, so a file over the limit exists without writing that many
    // bytes.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) UserImpulseResponseFile::maxFileBytes + 1), 0);

    // Reasons are compared exactly, so any change to these messages has to change this table too.
    const struct { juce::String path; bool accepted; const char* reason; } cases[] = {
        { fifo.getFullPathName(), false, "not a regular file" },
        { linkToPipe.getFullPathName(), false, "not a regular file" },
        { "/dev/zero", false, "not a regular file" },
        { "/dev/null", false, "not a regular file" },
        { huge.getFullPathName(), false, "larger than 32 MB" },
        { folder.getFullPathName(), false, "a folder, not a file" },
        { linkToGood.getFullPathName(), true, "" },
    };
    for (const auto& c : cases)
    {
        // Shared pointers keep the result and the flag alive for a detached thread that may
        // outlive this loop iteration.
        auto result = std::make_shared<UserImpulseResponseFile>();
        auto done = std::make_shared<std::atomic<bool>> (false);
        std::thread ([path = c.path, result, done] { *result = UserImpulseResponseFile::read (path); *done = true; }).detach();

        // Up to 5000 sleeps of 1 ms, about five seconds, before the read counts as blocked.
        for (int waited = 0; waited < 5000 && ! done->load(); ++waited)
            juce::Thread::sleep (1);
        if (! done->load())
        {
            ADD_FAILURE() << c.path << ": the read blocked";
            // A writer releases a reader blocked on the pipe, so the thread can end.
            const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            for (int waited = 0; waited < 5000 && ! done->load(); ++waited)
                juce::Thread::sleep (1);
            if (writer >= 0)
                ::close (writer);
            // The result is skipped because the thread may still be writing it.
            continue;
        }
        EXPECT_EQ (result->accepted, c.accepted) << c.path << ": " << result->reason;
        EXPECT_EQ (result->reason, c.reason) << c.path;
    }
}

TEST (UserImpulseResponseFile, KnowsTheWindowsDeviceNamespace)
{
    const struct { const char* path; bool device; } cases[] = {
        { "\\\\.\\pipe\\ir.wav", true },        { "\\\\.\\COM1", true },
        { "//./pipe/ir.wav", true },                   { "\\\\?\\GLOBALROOT\\Device\\X", true },
        { "\\\\?\\C:\\IRs\\cab.wav", false },   { "\\\\?\\UNC\\server\\share\\cab.wav", false },
        { "C:\\IRs\\cab.wav", false },               { "\\\\server\\share\\cab.wav", false },
        { "/home/user/cab.wav", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserImpulseResponseFile::isWindowsDevicePath (c.path), c.device) << c.path;
}
