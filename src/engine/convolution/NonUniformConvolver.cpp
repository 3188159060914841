#include "engine/convolution/NonUniformConvolver.h"

#include "engine/convolution/DirectConvolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Bins of a transform of 2 * blockSize points, rounded up to whole vectors.
int paddedBins (int blockSize) noexcept
{
    return (blockSize + 1 + 3) & ~3;
}

// acc (+)= x * h over split complex arrays. Restrict-qualified so that the compiler vectorises it.
void multiplySpectra (const float* __restrict xr, const float* __restrict xi, const float* __restrict hr,
                      const float* __restrict hi, float* __restrict accR, float* __restrict accI, int count,
                      bool accumulate) noexcept
{
    if (accumulate)
    {
        for (int k = 0; k < count; ++k)
        {
            accR[k] += xr[k] * hr[k] - xi[k] * hi[k];
            accI[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            accR[k] = xr[k] * hr[k] - xi[k] * hi[k];
            accI[k] = xr[k] * hi[k] + xi[k] * hr[k];
        }
    }
}

void addTo (float* __restrict out, const float* __restrict in, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] += in[i];
}

// Modelled cost per sample of one level: two transforms of 2B points and `partitions` spectrum products of
// B + 1 bins per block of B samples, plus a fixed cost per block. The weights are measured on this code
// (ZarvoBench --convolutions): a spectrum bin costs about a fifth of a transform point's log-step.
double levelCost (int blockSize, int partitions) noexcept
{
    const double points = 2.0 * blockSize;
    const double transforms = 2.0 * points * std::log2 (points);
    const double products = 5.0 * partitions * (blockSize + 1);
    return (transforms + products + 400.0) / blockSize;
}
} // namespace

//==============================================================================
// One level: the part of the response from `offset` on, in `partitions` blocks of `blockSize`, convolved
// by uniformly partitioned overlap-save with transforms of 2 * blockSize points.
//
// A level whose part starts at least two blocks in does not need an input block's result before a whole
// block later: its work for a block (the input's transform, the products, the inverse transform) is spread
// over the calls of the next block in steps, and what it computed becomes the output when that block ends.
// The first level, whose part starts one block in, works in the call that completes its block: that block is
// the smallest, so the work is small.
struct NonUniformConvolver::FrequencyLevel
{
    FrequencyLevel (const float* response, int length, int offsetIn, int blockSizeIn, int partitionsIn)
        : blockSize (blockSizeIn), partitions (partitionsIn), offset (offsetIn), bins (paddedBins (blockSizeIn)),
          spread (offsetIn >= 2 * blockSizeIn),
          transform (2 * blockSizeIn),
          // The input spectra from the newest block back to the oldest one a partition needs: partition p acts
          // on the input block offset/B + p blocks before the output block, and the newest is one block before
          // the output block (two when spread).
          lag (offsetIn / blockSizeIn - (spread ? 2 : 1)),
          ringSize (partitionsIn + lag),
          transformSteps (transform.numSteps()),
          // Products in pieces of about as many bins as a transform step has values, whole vectors each.
          productPieces (std::max (1, bins / zarvo::fft::RealTransform::valuesPerStep)),
          piece (((bins + productPieces - 1) / productPieces + 3) & ~3),
          totalSteps (2 * transformSteps + partitionsIn * productPieces),
          responseSpectra ((size_t) (2 * partitionsIn * bins), 0.0f),
          inputSpectra ((size_t) (2 * ringSize * bins), 0.0f),
          sum ((size_t) (2 * bins), 0.0f),
          timeBuffer ((size_t) (2 * blockSizeIn), 0.0f),
          outputs ((size_t) (spread ? 2 : 1) * (size_t) blockSizeIn, 0.0f)
    {
        // Each partition zero-padded to 2B points; the inverse transform's 1/2B goes into it.
        const float scale = 1.0f / (float) (2 * blockSize);
        for (int p = 0; p < partitions; ++p)
        {
            std::fill (timeBuffer.begin(), timeBuffer.end(), 0.0f);
            const int start = offset + p * blockSize;
            const int count = std::clamp (length - start, 0, blockSize);
            for (int i = 0; i < count; ++i)
                timeBuffer[(size_t) i] = response[start + i] * scale;
            transform.forward (timeBuffer.data(), responseRe (p), responseIm (p));
        }
        std::fill (timeBuffer.begin(), timeBuffer.end(), 0.0f);
        reset();
    }

    float* responseRe (int p) noexcept { return responseSpectra.data() + (size_t) (2 * p * bins); }
    float* responseIm (int p) noexcept { return responseRe (p) + bins; }
    float* inputRe (int slot) noexcept { return inputSpectra.data() + (size_t) (2 * slot * bins); }
    float* inputIm (int slot) noexcept { return inputRe (slot) + bins; }

    // This level's share of the current block's output.
    const float* output() const noexcept { return outputs.data() + (size_t) (reading * blockSize); }

    // At the end of an input block: `recent` points at the last 2B input samples. A spread level finishes what
    // it computed during the block that ends, which becomes its output, and starts on the new input; the
    // first level makes the output of the next B samples at once.
    void completeBlock (const float* recent) noexcept
    {
        if (spread)
        {
            runSteps (totalSteps);
            reading = 1 - reading;
        }
        newest = (newest + 1) % ringSize;
        filled = std::min (filled + 1, ringSize);
        // The steps that read the input now: the history moves on.
        const int inputSteps = transform.stepsReadingInput();
        for (done = 0; done < inputSteps; ++done)
            transform.forwardStep (done, recent, inputRe (newest), inputIm (newest));
        if (! spread)
            runSteps (totalSteps);
    }

    // A spread level, `elapsed` samples (0 < elapsed < B) into a block: its steps so far in proportion.
    void advance (int elapsed) noexcept
    {
        const int first = transform.stepsReadingInput();
        runSteps (first + (int) (((long long) (totalSteps - first) * elapsed + blockSize - 1) / blockSize));
    }

    // The input spectra are not cleared (for a long response they are megabytes, too much for one call): the ring
    // counts the blocks transformed since, and the products leave out the slots that hold older input.
    void reset() noexcept
    {
        std::fill (outputs.begin(), outputs.end(), 0.0f);
        filled = 0;
        newest = 0;
        reading = 0;
        done = totalSteps; // nothing under way
    }

    const int blockSize, partitions, offset, bins;
    const bool spread;

private:
    void runSteps (int target) noexcept
    {
        for (; done < target; ++done)
            step (done);
    }

    // Step s of a block's work, in order: the input's transform, each partition's product in pieces of bins
    // (the first partition sets the sum, the others add to it), the inverse transform into the output being
    // computed.
    void step (int s) noexcept
    {
        float* sumRe = sum.data();
        float* sumIm = sum.data() + bins;
        if (s < transformSteps)
        {
            transform.forwardStep (s, nullptr, inputRe (newest), inputIm (newest));
            return;
        }
        s -= transformSteps;
        if (s < partitions * productPieces)
        {
            const int p = s / productPieces;
            const int from = (s % productPieces) * piece;
            const int count = std::min (piece, bins - from);
            if (lag + p >= filled)
            {
                // Input from before the last reset: silence. The first partition's product would set the sum.
                if (p == 0 && count > 0)
                {
                    std::fill (sumRe + from, sumRe + from + count, 0.0f);
                    std::fill (sumIm + from, sumIm + from + count, 0.0f);
                }
                return;
            }
            const int slot = ((newest - lag - p) % ringSize + ringSize) % ringSize;
            if (count > 0)
                multiplySpectra (inputRe (slot) + from, inputIm (slot) + from, responseRe (p) + from,
                                 responseIm (p) + from, sumRe + from, sumIm + from, count, p > 0);
            return;
        }
        s -= partitions * productPieces;
        transform.inverseStep (s, sumRe, sumIm, timeBuffer.data());
        if (s == transformSteps - 1)
        {
            float* target = outputs.data() + (size_t) ((spread ? 1 - reading : reading) * blockSize);
            std::memcpy (target, timeBuffer.data() + blockSize, (size_t) blockSize * sizeof (float));
        }
    }

    zarvo::fft::RealTransform transform;
    const int lag, ringSize, transformSteps, productPieces, piece, totalSteps;
    std::vector<float> responseSpectra, inputSpectra, sum, timeBuffer;
    std::vector<float> outputs; // the output being read, and (spread) the one being computed
    int newest = 0, reading = 0, done = 0;
    // Input blocks transformed since the last reset (at most ringSize): the slots that hold them are the newest.
    int filled = 0;
};

//==============================================================================
std::vector<NonUniformConvolver::Level> NonUniformConvolver::layoutFor (int length)
{
    std::vector<Level> best;
    if (length <= headLength)
        return best;

    // Every candidate: levels of 64, 256, 1024 ... each holding the partitions up to two blocks of the next
    // level (so that the next level has a whole block of time for its work), the last one holding the rest.
    // The cheapest by the model wins.
    double bestCost = 1.0e300;
    std::vector<Level> candidate;
    double sharedCost = 0.0; // of the levels before the last
    for (int block = headLength, start = headLength; block <= maxBlockSize && start < length; block *= 4)
    {
        const int rest = (length - start + block - 1) / block;
        const double cost = sharedCost + levelCost (block, rest);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = candidate;
            best.push_back ({ block, rest });
        }
        const int nextStart = 2 * 4 * block;
        const int partitions = (nextStart - start) / block;
        candidate.push_back ({ block, partitions });
        sharedCost += levelCost (block, partitions);
        start = nextStart;
    }
    return best;
}

NonUniformConvolver::NonUniformConvolver (const float* response, int length)
    : NonUniformConvolver (response, length, layoutFor (length))
{
}

NonUniformConvolver::NonUniformConvolver (const float* response, int length, const std::vector<Level>& layout)
    : responseLength (std::max (length, 0))
{
    const int head = std::min (responseLength, headLength);
    headTaps.assign (response, response + head);
    std::reverse (headTaps.begin(), headTaps.end());

    // Each level starts where the one before ends; a level's block must not exceed its start, or its output
    // would be late. A layout that breaks this (never the chosen one) is cut back to what holds.
    int start = head;
    chunkLength = headLength;
    largestBlock = headLength;
    for (const auto& level : layout)
    {
        if (start >= responseLength || level.blockSize < 1 || level.blockSize > start || start % level.blockSize != 0
            || level.partitions < 1)
            break;
        levels.push_back (std::make_unique<FrequencyLevel> (response, responseLength, start, level.blockSize, level.partitions));
        chunkLength = std::min (chunkLength, level.blockSize);
        largestBlock = std::max (largestBlock, level.blockSize);
        start += level.blockSize * level.partitions;
    }

    // A response the head plays alone waits for no block's end: calls are cut only where the history needs room.
    if (levels.empty())
        chunkLength = largestBlock = headAlonePiece;

    // Behind the write position: two of the largest blocks (a level's transform input), or the head's length
    // when it plays alone. Ahead of it: as much again, or one piece.
    historyKeep = levels.empty() ? headLength : 2 * largestBlock;
    history.assign ((size_t) (historyKeep + std::max (historyKeep, chunkLength)), 0.0f);
    reset();
}

NonUniformConvolver::~NonUniformConvolver() = default;

void NonUniformConvolver::reset() noexcept
{
    // Nothing heard since the last reset (or since it was built): already clean. A cabinet resets every response
    // it leaves, whether it played it or not.
    if (clean)
        return;
    clean = true;

    // Only what lies behind the write position is ever read before it is written.
    std::fill (history.begin(), history.begin() + historyKeep, 0.0f);
    writeIndex = historyKeep;
    time = 0;
    for (auto& level : levels)
        level->reset();
}

void NonUniformConvolver::process (const float* input, float* output, int n) noexcept
{
    if (n > 0)
        clean = false;

    // Cut at the smallest block's boundaries: every level's block ends on one of them.
    while (n > 0)
    {
        const int chunk = std::min (n, chunkLength - (int) (time % chunkLength));
        processChunk (input, output, chunk);
        input += chunk;
        output += chunk;
        n -= chunk;
    }
}

void NonUniformConvolver::processChunk (const float* input, float* output, int n) noexcept
{
    float* x = history.data() + writeIndex;
    std::memmove (x, input, (size_t) n * sizeof (float)); // input and output may be one array

    const int head = (int) headTaps.size();
    if (head > 0)
        zarvo::directConvolution (headTaps.data(), head, x - (head - 1), output, n);
    else
        std::memset (output, 0, (size_t) n * sizeof (float));

    for (auto& level : levels)
        addTo (output, level->output() + time % level->blockSize, n);

    writeIndex += n;
    time += n;
    for (auto& level : levels)
    {
        const int elapsed = (int) (time % level->blockSize);
        if (elapsed == 0)
            level->completeBlock (history.data() + writeIndex - 2 * level->blockSize);
        else if (level->spread)
            level->advance (elapsed);
    }

    if (time % largestBlock == 0)
        time = 0;

    if (writeIndex + chunkLength > (int) history.size())
    {
        std::memmove (history.data(), history.data() + writeIndex - historyKeep, (size_t) historyKeep * sizeof (float));
        writeIndex = historyKeep;
    }
}
