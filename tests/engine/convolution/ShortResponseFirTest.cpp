/*
 * Tests a small direct-form FIR filter and the reader that turns WAV bytes into its response. A
 * response holds its taps in reverse order with a sample rate; it comes either from `readResponse`
 * or from `asResponse`, and it is passed to every `process` call. The filter itself is prepared
 * once and keeps the running input history between calls, which `reset` clears. The tests check
 * that 24-bit files read back to one quantisation step, that long or malformed input gives an
 * empty response, that the output matches an exact convolution whatever the block cuts, and that
 * processing allocates nothing.
 */
#include "engine/convolution/ShortResponseFir.h"

#include "engine/graph/NodeTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/BlockCuts.h"
#include "support/ResponseMeasure.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// A decaying random response of `length` taps.
std::vector<float> responseOf (int length, int seed)
{
    // The factor exp(-0.05 i) makes the taps decay: at tap 47 it is exp(-2.35), about 0.095 of the
    // first tap's scale.
    auto h = noise (length, seed);
    for (int i = 0; i < length; ++i)
        h[(size_t) i] *= std::exp (-0.05f * (float) i);
    return h;
}

ShortResponseFir::Response asResponse (const std::vector<float>& h, double rate = 48000.0)
{
    ShortResponseFir::Response response;
    // The taps are stored last first, so h = {a, b, c} becomes {c, b, a}; the reading test indexes
    // 47 - i to undo this.
    response.reversedTaps.assign (h.rbegin(), h.rend());
    response.sampleRate = rate;
    return response;
}

// Runs `input` through a prepared filter in blocks whose sizes cycle through `sizes`.
std::vector<float> run (ShortResponseFir& fir, const ShortResponseFir::Response& response, const std::vector<float>& input,
                        const std::vector<int>& sizes)
{
    // Each call receives the same response, so several filters can share one response while each
    // keeps its own history.
    return runInBlocks (input, sizes, [&] (juce::dsp::AudioBlock<float> block) { fir.process (response, block); });
}
} // namespace

TEST (ShortResponseFirTest, ReadsAResponseAsTheFrameworkDoes)
{
    const auto h = responseOf (48, 1);
    const auto wav = makeWav (h, 48000.0, 24);
    const auto response = ShortResponseFir::readResponse (wav.getData(), (int) wav.getSize());
    // The tolerance 1/8388608 is 2^-23, one step of a 24-bit sample scaled to ±1.
    ASSERT_EQ (response->length(), 48);
    EXPECT_EQ (response->sampleRate, 48000.0);
    // In time order again, and as 24-bit samples hold them.
    for (int i = 0; i < 48; ++i)
        ASSERT_NEAR (response->reversedTaps[(size_t) (47 - i)], h[(size_t) i], 1.0f / 8388608.0f) << i;

    // Only the first channel of a stereo file; a file of another rate keeps its own rate.
    const auto stereo = makeWav (h, 44100.0, 16, 2);
    const auto first = ShortResponseFir::readResponse (stereo.getData(), (int) stereo.getSize());
    EXPECT_EQ (first->length(), 48);
    EXPECT_EQ (first->sampleRate, 44100.0);
}

TEST (ShortResponseFirTest, ResponsesThatAreNotPlayedDirectlyAreEmpty)
{
    // A response of exactly `maxTaps` taps is still read, so the limit is inclusive; one more tap
    // gives an empty response.
    const auto longest = makeWav (responseOf (ShortResponseFir::maxTaps, 2), 48000.0, 24);
    EXPECT_EQ (ShortResponseFir::readResponse (longest.getData(), (int) longest.getSize())->length(), ShortResponseFir::maxTaps);

    const auto tooLong = makeWav (responseOf (ShortResponseFir::maxTaps + 1, 2), 48000.0, 24);
    // This text starts with the RIFF tag but is not a valid wave file. The cases below dereference
    // the result, so a failed read is expected to return an empty response, not null.
    const char garbage[] = "RIFF, but not really a wave file at all";
    const struct
    {
        const char* what;
        const void* data;
        int size;
    } cases[] = {
        { "one tap too long", tooLong.getData(), (int) tooLong.getSize() },
        { "not audio", garbage, (int) sizeof (garbage) },
        { "no data", nullptr, 100 },
        { "no bytes", garbage, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShortResponseFir::readResponse (c.data, c.size)->length(), 0) << c.what;
}

// Against a plain double-precision convolution, over blocks of odd and changing sizes, some longer than the
// prepared size: the error stays at float rounding, and the output does not depend on the cut into blocks.
TEST (ShortResponseFirTest, EqualsThePlainConvolutionWhateverTheBlocks)
{
    const auto input = noise (20000, 3);
    // The sizes in a cut cycle, and they include 1 and 300; 300 is longer than the prepared block
    // of 128.
    const std::vector<std::vector<int>> cuts = { { 128 }, { 1 }, { 7, 13, 128, 3, 100 }, { 300, 5 }, { 17, 255, 64 } };
    // The lengths cover the edges: a single tap, 48, and `maxTaps` itself.
    for (int length : { 1, 2, 3, 5, 16, 47, 48, ShortResponseFir::maxTaps })
    {
        const auto h = responseOf (length, length);
        const auto response = asResponse (h);
        const auto reference = convolveExactly (input, h);

        std::vector<float> first;
        for (const auto& sizes : cuts)
        {
            ShortResponseFir fir;
            fir.prepare ({ 48000.0, 128, 1 });
            const auto out = run (fir, response, input, sizes);
            const double error = errorDb (out, reference);
            EXPECT_LT (error, -120.0) << length << " taps, first block " << sizes[0];
            // The first cut's output becomes the bitwise reference for the other cuts, and its
            // error is printed once for each length.
            if (first.empty())
            {
                first = out;
                std::cout << "[ measured ] " << length << " taps: error " << error << " dB\n";
            }
            else
            {
                // `memcmp` compares the bits, so even a -0.0 against 0.0 difference would fail,
                // which a float == would let pass.
                EXPECT_EQ (std::memcmp (out.data(), first.data(), out.size() * sizeof (float)), 0)
                    << length << " taps, first block " << sizes[0];
            }
        }
    }
}

TEST (ShortResponseFirTest, ResetStartsACleanTailAndChannelsStayApart)
{
    const auto h = responseOf (48, 4);
    const auto response = asResponse (h);
    const auto a = noise (1000, 5), b = noise (1000, 6);

    // Two channels: each is the convolution of its own input.
    ShortResponseFir fir;
    // This is two channels in blocks of 200: five calls cover the 1000 samples, and each block
    // stays within the prepared 256.
    fir.prepare ({ 48000.0, 256, 2 });
    auto left = a, right = b;
    for (size_t start = 0; start < a.size(); start += 200)
    {
        float* channels[] = { left.data() + start, right.data() + start };
        fir.process (response, juce::dsp::AudioBlock<float> (channels, 2, 200));
    }
    EXPECT_LT (errorDb (left, convolveExactly (a, h)), -120.0);
    EXPECT_LT (errorDb (right, convolveExactly (b, h)), -120.0);

    // After a reset the output is a fresh filter's, bit for bit.
    ShortResponseFir used, fresh;
    used.prepare ({ 48000.0, 64, 1 });
    fresh.prepare ({ 48000.0, 64, 1 });
    run (used, response, a, { 64 });
    // Both filters were prepared alike, so after the reset `used` must match `fresh` exactly on
    // the same input.
    used.reset();
    const auto afterReset = run (used, response, b, { 64 });
    EXPECT_EQ (afterReset, run (fresh, response, b, { 64 }));
}

TEST (ShortResponseFirTest, ProcessingAllocatesNothing)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    const auto response = asResponse (responseOf (48, 7));
    ShortResponseFir fir;
    fir.prepare ({ 48000.0, 128, 1 });
    juce::AudioBuffer<float> buffer (1, 300);
    for (int i = 0; i < 300; ++i)
        buffer.setSample (0, i, std::sin (0.1f * (float) i));

    AllocationCounter::arm();
    // Each pass filters the first n samples of the same buffer in place, and n = 300 exceeds the
    // prepared 128. So longer blocks, and the `reset` below, must also run without allocating.
    for (int n : { 128, 300, 1, 77 })
        fir.process (response, juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n));
    fir.reset();
    AllocationCounter::disarm();
    EXPECT_EQ (AllocationCounter::allocations(), 0);
    EXPECT_EQ (AllocationCounter::frees(), 0);
}
