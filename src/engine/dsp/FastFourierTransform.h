#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The transform under every convolution and the tuner.
//
// The framework's FFT class takes the fastest engine it knows; when it is built to link a static FFT library
// it calls seven C entry points (plan/execute/destroy for complex, real-to-complex and complex-to-real
// transforms), and this file's implementation supplies them with our own transform. The framework's built-in
// engine computes a real transform as a complex one of the full size, recursively and one value at a time; this
// one computes a real transform of N points as a complex one of N/2 points, in split real/imaginary arrays, in
// iterative passes the compiler vectorises. The entry points have hidden visibility: a host that loads another
// library of those names never exchanges symbols with the plug-in.
namespace zarvo::fft
{
// A complex forward transform (kernel e^{-2 pi i k n / m}, unscaled) of a power-of-two size m, on split arrays.
class ComplexTransform
{
public:
    explicit ComplexTransform (int size);

    int size() const noexcept { return m; }

    // Transforms (re, im) in place; work arrays of the same size are needed, their contents are lost.
    // The inverse (unscaled, kernel e^{+2 pi i k n / m}) is the forward one with re and im swapped.
    void forward (float* re, float* im, float* workRe, float* workIm) const noexcept;

    // The same transform one pass at a time, so that its work can be spread over several calls: forward() is
    // passes 0 .. numPasses() - 1 in order, on the same four arrays, with nothing else written to them between.
    int numPasses() const noexcept { return (int) passes.size(); }
    void forwardPass (int index, float* re, float* im, float* workRe, float* workIm) const noexcept;
    // Part `part` of `parts` equal parts of a pass (any order within the pass). Unlike the whole passes, the
    // parts leave the result in the work arrays when resultInWork().
    void forwardPassPart (int index, int part, int parts, float* re, float* im, float* workRe, float* workIm) const noexcept;
    bool resultInWork() const noexcept { return (numPasses() & 1) != 0; }

private:
    struct Pass
    {
        int radix, length, stride, twiddleOffset;
    };

    int m = 1;
    std::vector<float> twiddleRe, twiddleIm; // per radix-4 pass: W^p, W^2p, W^3p for p < quarter, concatenated
    std::vector<Pass> passes;
};

// A real transform of a power-of-two size n (at least 2) on split arrays: n real values to the n/2 + 1 bins
// 0 .. n/2 as separate real and imaginary parts, and back; unscaled like the complex one. The n values are
// transformed as one complex transform of n/2 points (even samples as real parts, odd ones as imaginary parts)
// whose bins are then separated. Owns its work arrays: one object runs on one thread at a time.
class RealTransform
{
public:
    explicit RealTransform (int size);

    int size() const noexcept { return n; }
    int numBins() const noexcept { return n / 2 + 1; }

    void forward (const float* input, float* re, float* im) const noexcept;
    // The imaginary parts of bins 0 and n/2 are taken as 0 (a real signal has none).
    void inverse (const float* re, const float* im, float* output) const noexcept;

    // Both directions in steps of at most valuesPerStep values each (a share of the packing, of one pass or of
    // the separation), so that a transform can be spread over several calls: forward() and inverse() are their
    // steps 0 .. numSteps() - 1 in order. The first `numSteps() / (passes + 2)` steps read the input and the last
    // as many write the output; between steps the state is kept in this object, so a transform in steps must
    // not be interleaved with another use of the same object.
    static constexpr int valuesPerStep = 256;
    int numSteps() const noexcept { return (transform.numPasses() + 2) * parts; }
    int stepsReadingInput() const noexcept { return parts; }
    void forwardStep (int step, const float* input, float* re, float* im) const noexcept;
    void inverseStep (int step, const float* re, const float* im, float* output) const noexcept;

private:
    int n;
    ComplexTransform transform;
    int parts; // steps per stage
    std::vector<float> twiddleRe, twiddleIm; // e^{-2 pi i k / n}, k = 0 .. n/2
    mutable std::vector<float> zr, zi, workRe, workIm;
};

// A transform plan with the semantics of the C entry points: complex forward or inverse, real-to-complex
// (N real values to N/2 + 1 complex bins) and complex-to-real (the reverse); all unscaled, any of them in
// place. A plan owns its work arrays, so one plan runs on one thread at a time (each framework FFT object has
// its own plans).
class Plan
{
public:
    enum class Kind
    {
        complexForward,
        complexInverse,
        realToComplex,
        complexToReal
    };

    // Sizes that are not a power of two (never asked for by the framework) give no plan.
    static std::unique_ptr<Plan> create (Kind kind, int size);

    Kind kind() const noexcept { return planKind; }
    int size() const noexcept { return n; }

    // Interleaved complex input/output; for the real kinds, `input` or `output` holds n real values and the other
    // side n/2 + 1 complex values. Input and output may be the same array.
    void execute (const float* input, float* output) const noexcept;

    // How many plans have been made so far in this process (lets a test see the framework using them).
    static std::size_t plansMade() noexcept;

private:
    Plan (Kind kind, int size);

    void executeComplex (const float* input, float* output) const noexcept;
    void executeRealToComplex (const float* input, float* output) const noexcept;
    void executeComplexToReal (const float* input, float* output) const noexcept;

    Kind planKind;
    int n;
    std::unique_ptr<ComplexTransform> complexTransform; // the complex kinds
    std::unique_ptr<RealTransform> realTransform;       // the real kinds of at least two points
    mutable std::vector<float> re, im, workRe, workIm;
};
} // namespace zarvo::fft
