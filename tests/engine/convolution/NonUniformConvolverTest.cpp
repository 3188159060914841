#include "engine/convolution/NonUniformConvolver.h"

#include "support/ResponseMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::vector<float> decayingNoise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> values ((size_t) length);
    for (int i = 0; i < length; ++i)
        values[(size_t) i] = uniform (generator) * std::exp (-4.0f * (float) i / (float) std::max (length, 1));
    return values;
}

// Runs `x` through the convolver in calls whose sizes cycle through `calls`, in place.
std::vector<float> convolveInCalls (NonUniformConvolver& convolver, std::vector<float> x, const std::vector<int>& calls)
{
    size_t position = 0;
    for (size_t c = 0; position < x.size(); ++c)
    {
        const int n = (int) std::min<size_t> ((size_t) calls[c % calls.size()], x.size() - position);
        convolver.process (x.data() + position, x.data() + position, n);
        position += (size_t) n;
    }
    return x;
}

} // namespace

// Every response length around the head and the level boundaries, and the lengths the system plays: the output
// is the exact convolution, without delay, to float rounding, and the same to the bit however it is cut into
// calls (one sample at a time, odd sizes, long calls).
TEST (NonUniformConvolverTest, IsTheConvolutionWithoutDelayHoweverTheCallsAreCut)
{
    for (const int length : { 1, 2, 17, 63, 64, 65, 255, 256, 257, 480, 1023, 1025, 1920, 4097, 9600 })
    {
        SCOPED_TRACE (length);
        const auto h = decayingNoise (length, (unsigned) length);
        const auto x = decayingNoise (3 * std::max (length, 4096) + 333, 7u);
        const auto exact = zarvo::test::convolveExactly (x, h);

        NonUniformConvolver convolver (h.data(), length);
        EXPECT_EQ (convolver.getResponseLength(), length);
        const auto reference = convolveInCalls (convolver, x, { 4096 });
        EXPECT_LT (zarvo::test::errorDb (reference, exact), -120.0);

        for (const auto& calls : std::vector<std::vector<int>> { { 1 }, { 32 }, { 7, 100, 1, 513, 64 }, { 10000 } })
        {
            convolver.reset();
            EXPECT_EQ (convolveInCalls (convolver, x, calls), reference);
        }
    }
}

// Layouts down to the largest block, which the cost model gives only to long responses: each level's work is
// spread over the calls of the block after its input, pass by pass and product by product, and the output is
// still the exact convolution, the same to the bit however the calls are cut.
TEST (NonUniformConvolverTest, EveryLevelSizeIsTheConvolutionHoweverTheCallsAreCut)
{
    const int length = 9000;
    const auto h = decayingNoise (length, 11u);
    const auto x = decayingNoise (3 * length + 333, 13u);
    const auto exact = zarvo::test::convolveExactly (x, h);

    const std::vector<NonUniformConvolver::Level> layout { { 64, 7 }, { 256, 6 }, { 1024, 6 }, { 4096, 1 } };
    NonUniformConvolver convolver (h.data(), length, layout);
    const auto reference = convolveInCalls (convolver, x, { 4096 });
    EXPECT_LT (zarvo::test::errorDb (reference, exact), -120.0);
    for (const auto& calls : std::vector<std::vector<int>> { { 1 }, { 16 }, { 35, 34 }, { 7, 100, 1, 513, 64 } })
    {
        convolver.reset();
        EXPECT_EQ (convolveInCalls (convolver, x, calls), reference);
    }
}

// Separate input and output arrays, and a reset in the middle: the tail of what came before is gone.
TEST (NonUniformConvolverTest, OutOfPlaceAndResetStartClean)
{
    const auto h = decayingNoise (3000, 5u);
    const auto x = decayingNoise (8000, 9u);
    NonUniformConvolver convolver (h.data(), (int) h.size());

    std::vector<float> y (x.size());
    convolver.process (x.data(), y.data(), 5000);
    convolver.reset();
    convolver.process (x.data() + 5000, y.data() + 5000, 3000);

    const std::vector<float> second (x.begin() + 5000, x.end());
    const auto exact = zarvo::test::convolveExactly (second, h);
    EXPECT_LT (zarvo::test::errorDb (std::vector<float> (y.begin() + 5000, y.end()), exact), -120.0);
}

// A reset anywhere in the cycle of the levels (a cabinet resets the responses it leaves, the longest user response
// included) forgets all that came before: what follows is, to the bit, what a convolver built afresh makes of it,
// whatever the calls; a second reset, or one with nothing processed since, changes nothing.
TEST (NonUniformConvolverTest, AResetForgetsEverythingBefore)
{
    for (const int length : { 3000, 60000 })
    {
        const auto h = decayingNoise (length, 21u);
        const auto before = decayingNoise (20000, 23u);
        const auto after = decayingNoise (3 * NonUniformConvolver::maxBlockSize + 100, 29u);
        for (const int resetAt : { 5000, 3 * NonUniformConvolver::maxBlockSize + 17 })
            for (const auto& calls : std::vector<std::vector<int>> { { 32 }, { 7, 100, 1, 513, 64 } })
            {
                SCOPED_TRACE (testing::Message() << length << " taps, reset after " << resetAt << ", calls of " << calls[0]);
                NonUniformConvolver fresh (h.data(), length);
                const auto expected = convolveInCalls (fresh, after, calls);

                NonUniformConvolver used (h.data(), length);
                convolveInCalls (used, std::vector<float> (before.begin(), before.begin() + resetAt), calls);
                used.reset();
                used.reset();
                EXPECT_EQ (convolveInCalls (used, after, calls), expected);

                fresh.reset();
                EXPECT_EQ (convolveInCalls (fresh, after, calls), expected);
            }
    }
}

// The layouts: the head alone for short responses; otherwise levels whose blocks fit where they start, that
// cover the whole response and stay within the largest block. Every level after the first starts at least two of
// its blocks in, which gives it a whole block's time for its work.
TEST (NonUniformConvolverTest, LayoutsCoverTheResponse)
{
    EXPECT_TRUE (NonUniformConvolver::layoutFor (NonUniformConvolver::headLength).empty());
    for (const int length : { 65, 300, 960, 1920, 9600, 48000, 480000 })
    {
        SCOPED_TRACE (length);
        const auto layout = NonUniformConvolver::layoutFor (length);
        ASSERT_FALSE (layout.empty());
        int start = NonUniformConvolver::headLength;
        for (const auto& level : layout)
        {
            EXPECT_LE (level.blockSize, start);
            EXPECT_EQ (start % level.blockSize, 0);
            EXPECT_LE (level.blockSize, NonUniformConvolver::maxBlockSize);
            if (&level != &layout.front())
                EXPECT_GE (start, 2 * level.blockSize);
            start += level.blockSize * level.partitions;
        }
        EXPECT_GE (start, length);
        EXPECT_LT (start - layout.back().blockSize, length);
    }
}
