#include "engine/dsp/FastFourierTransform.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zarvo::fft
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

bool isPowerOfTwo (int size) noexcept
{
    return size > 0 && (size & (size - 1)) == 0;
}

std::atomic<std::size_t> planCount { 0 };
} // namespace

ComplexTransform::ComplexTransform (int size) : m (isPowerOfTwo (size) ? size : 1)
{
    // Each radix-4 pass works on sub-transforms of `length` points and needs, for the first quarter of them,
    // the twiddles W^p, W^2p and W^3p (W = e^{-2 pi i / length}).
    for (int length = m; length >= 4; length /= 4)
    {
        const int quarter = length / 4;
        for (int power = 1; power <= 3; ++power)
            for (int p = 0; p < quarter; ++p)
            {
                const double angle = -twoPi * (double) (power * p) / (double) length;
                twiddleRe.push_back ((float) std::cos (angle));
                twiddleIm.push_back ((float) std::sin (angle));
            }
    }

    // Stockham's passes: radix 4 while a sub-transform has four points or more, then one radix-2 pass when
    // the size is an odd power of two.
    int stride = 1, length = m, offset = 0;
    for (; length >= 4; length /= 4, stride *= 4)
    {
        passes.push_back ({ 4, length, stride, offset });
        offset += 3 * (length / 4);
    }
    if (length == 2)
        passes.push_back ({ 2, 2, stride, offset });
}

namespace
{
struct Twiddles
{
    float w1r, w1i, w2r, w2i, w3r, w3i;
};

struct Complex
{
    float r, i;
};

struct Butterfly
{
    Complex y0, y1, y2, y3;
};

// One radix-4 decimation-in-frequency butterfly: the four-point transform of a, b, c, d, its outputs 1 to 3
// turned by their twiddles.
inline Butterfly butterfly (Complex a, Complex b, Complex c, Complex d, const Twiddles& w) noexcept
{
    const Complex sumAC { a.r + c.r, a.i + c.i }, difAC { a.r - c.r, a.i - c.i };
    const Complex sumBD { b.r + d.r, b.i + d.i }, rotBD { b.i - d.i, d.r - b.r }; // -i (b - d)
    const Complex t1 { difAC.r + rotBD.r, difAC.i + rotBD.i };
    const Complex t2 { sumAC.r - sumBD.r, sumAC.i - sumBD.i };
    const Complex t3 { difAC.r - rotBD.r, difAC.i - rotBD.i };
    return { { sumAC.r + sumBD.r, sumAC.i + sumBD.i },
             { t1.r * w.w1r - t1.i * w.w1i, t1.r * w.w1i + t1.i * w.w1r },
             { t2.r * w.w2r - t2.i * w.w2i, t2.r * w.w2i + t2.i * w.w2r },
             { t3.r * w.w3r - t3.i * w.w3i, t3.r * w.w3i + t3.i * w.w3r } };
}

// One butterfly column: `count` contiguous values from each of the four input quarters a, b, c, d into the
// four outputs. A function of its own with restrict-qualified parameters, so that the compiler knows the
// streams do not overlap and vectorises the loop.
void radix4Column (int count, const float* __restrict ar, const float* __restrict ai, const float* __restrict br,
                   const float* __restrict bi, const float* __restrict cr, const float* __restrict ci,
                   const float* __restrict dr, const float* __restrict di, float* __restrict y0r,
                   float* __restrict y0i, float* __restrict y1r, float* __restrict y1i, float* __restrict y2r,
                   float* __restrict y2i, float* __restrict y3r, float* __restrict y3i, Twiddles w) noexcept
{
    for (int q = 0; q < count; ++q)
    {
        const auto y = butterfly ({ ar[q], ai[q] }, { br[q], bi[q] }, { cr[q], ci[q] }, { dr[q], di[q] }, w);
        y0r[q] = y.y0.r;
        y0i[q] = y.y0.i;
        y1r[q] = y.y1.r;
        y1i[q] = y.y1.i;
        y2r[q] = y.y2.r;
        y2i[q] = y.y2.i;
        y3r[q] = y.y3.r;
        y3i[q] = y.y3.i;
    }
}

// The first pass (stride 1): the inputs are contiguous in p, the four outputs of each butterfly sit side by
// side, and every butterfly has twiddles of its own.
void radix4FirstPass (int quarter, int first, int end, const float* __restrict xr, const float* __restrict xi,
                      float* __restrict yr, float* __restrict yi, const float* __restrict wr,
                      const float* __restrict wi) noexcept
{
    for (int p = first; p < end; ++p)
    {
        const Twiddles w { wr[p], wi[p], wr[quarter + p], wi[quarter + p], wr[2 * quarter + p], wi[2 * quarter + p] };
        const auto y = butterfly ({ xr[p], xi[p] }, { xr[p + quarter], xi[p + quarter] },
                                  { xr[p + 2 * quarter], xi[p + 2 * quarter] },
                                  { xr[p + 3 * quarter], xi[p + 3 * quarter] }, w);
        yr[4 * p] = y.y0.r;
        yi[4 * p] = y.y0.i;
        yr[4 * p + 1] = y.y1.r;
        yi[4 * p + 1] = y.y1.i;
        yr[4 * p + 2] = y.y2.r;
        yi[4 * p + 2] = y.y2.i;
        yr[4 * p + 3] = y.y3.r;
        yi[4 * p + 3] = y.y3.i;
    }
}
} // namespace

void ComplexTransform::forward (float* re, float* im, float* workRe, float* workIm) const noexcept
{
    for (int index = 0; index < numPasses(); ++index)
        forwardPass (index, re, im, workRe, workIm);
}

void ComplexTransform::forwardPass (int index, float* re, float* im, float* workRe, float* workIm) const noexcept
{
    forwardPassPart (index, 0, 1, re, im, workRe, workIm);

    // After an odd number of passes the result is in the work arrays.
    if (index == numPasses() - 1 && resultInWork())
    {
        std::copy (workRe, workRe + m, re);
        std::copy (workIm, workIm + m, im);
    }
}

void ComplexTransform::forwardPassPart (int index, int part, int parts, float* re, float* im, float* workRe,
                                        float* workIm) const noexcept
{
    // Stockham's self-sorting decimation in frequency: every pass reads one pair of arrays and writes the
    // other (the even passes read re/im, the odd ones the work arrays), so the result comes out in natural
    // order without a bit-reversal pass, and the innermost loop runs over contiguous values once the stride
    // reaches the vector width. A part is an equal share of the pass's butterflies, numbered p * stride + q.
    const bool fromWork = (index & 1) != 0;
    const float* xr = fromWork ? workRe : re;
    const float* xi = fromWork ? workIm : im;
    float* yr = fromWork ? re : workRe;
    float* yi = fromWork ? im : workIm;
    const auto& pass = passes[(size_t) index];
    const int stride = pass.stride;
    const int butterflies = m / pass.radix;
    const int first = (int) ((long long) butterflies * part / parts);
    const int end = (int) ((long long) butterflies * (part + 1) / parts);

    if (pass.radix == 4)
    {
        const int quarter = pass.length / 4;
        const float* wr = twiddleRe.data() + pass.twiddleOffset;
        const float* wi = twiddleIm.data() + pass.twiddleOffset;
        if (stride == 1)
        {
            radix4FirstPass (quarter, first, end, xr, xi, yr, yi, wr, wi);
        }
        else
        {
            // `count` butterflies of column p from row q on.
            const auto column = [&] (int p, int q, int count) {
                const Twiddles w { wr[p], wi[p], wr[quarter + p], wi[quarter + p], wr[2 * quarter + p], wi[2 * quarter + p] };
                const int in = stride * p + q, step = stride * quarter, out = stride * 4 * p + q;
                radix4Column (count, xr + in, xi + in, xr + in + step, xi + in + step, xr + in + 2 * step,
                              xi + in + 2 * step, xr + in + 3 * step, xi + in + 3 * step, yr + out, yi + out,
                              yr + out + stride, yi + out + stride, yr + out + 2 * stride, yi + out + 2 * stride,
                              yr + out + 3 * stride, yi + out + 3 * stride, w);
            };
            if (first % stride == 0 && end % stride == 0)
            {
                for (int p = first / stride; p < end / stride; ++p)
                    column (p, 0, stride);
            }
            else
            {
                for (int b = first, p = first / stride, q = first % stride; b < end; ++p, q = 0)
                {
                    const int count = std::min (stride - q, end - b);
                    column (p, q, count);
                    b += count;
                }
            }
        }
    }
    else
    {
        // The last pass of an odd power of two: two-point transforms, whose twiddle is 1.
        for (int q = first; q < end; ++q)
        {
            const float ar = xr[q], ai = xi[q], br = xr[q + stride], bi = xi[q + stride];
            yr[q] = ar + br;
            yi[q] = ai + bi;
            yr[q + stride] = ar - br;
            yi[q + stride] = ai - bi;
        }
    }
}

//==============================================================================
std::unique_ptr<Plan> Plan::create (Kind kind, int size)
{
    if (! isPowerOfTwo (size))
        return nullptr;
    return std::unique_ptr<Plan> (new Plan (kind, size));
}

std::size_t Plan::plansMade() noexcept
{
    return planCount.load (std::memory_order_relaxed);
}

Plan::Plan (Kind kind, int size) : planKind (kind), n (size)
{
    const bool real = kind == Kind::realToComplex || kind == Kind::complexToReal;
    if (! real)
        complexTransform = std::make_unique<ComplexTransform> (size);
    else if (size >= 2)
        realTransform = std::make_unique<RealTransform> (size);

    // Split copies of the complex values: the whole signal, or the real transform's bins.
    const auto length = (size_t) (real ? size / 2 + 1 : size);
    re.resize (length);
    im.resize (length);
    if (! real)
    {
        workRe.resize (length);
        workIm.resize (length);
    }
    planCount.fetch_add (1, std::memory_order_relaxed);
}

void Plan::execute (const float* input, float* output) const noexcept
{
    switch (planKind)
    {
        case Kind::complexForward:
        case Kind::complexInverse:
            executeComplex (input, output);
            break;
        case Kind::realToComplex:
            executeRealToComplex (input, output);
            break;
        case Kind::complexToReal:
            executeComplexToReal (input, output);
            break;
    }
}

void Plan::executeComplex (const float* input, float* output) const noexcept
{
    // Every value is read before any is written, so input and output may be one array.
    for (int k = 0; k < n; ++k)
    {
        re[(size_t) k] = input[2 * k];
        im[(size_t) k] = input[2 * k + 1];
    }

    // The inverse transform is the forward one of the swapped parts, read back swapped.
    if (planKind == Kind::complexForward)
        complexTransform->forward (re.data(), im.data(), workRe.data(), workIm.data());
    else
        complexTransform->forward (im.data(), re.data(), workIm.data(), workRe.data());

    for (int k = 0; k < n; ++k)
    {
        output[2 * k] = re[(size_t) k];
        output[2 * k + 1] = im[(size_t) k];
    }
}

void Plan::executeRealToComplex (const float* input, float* output) const noexcept
{
    if (realTransform == nullptr)
    {
        output[0] = input[0];
        output[1] = 0.0f;
        return;
    }

    // The transform reads the whole input before it writes its bins, so input and output may be one array.
    realTransform->forward (input, re.data(), im.data());
    for (int k = 0; k <= n / 2; ++k)
    {
        output[2 * k] = re[(size_t) k];
        output[2 * k + 1] = im[(size_t) k];
    }
}

void Plan::executeComplexToReal (const float* input, float* output) const noexcept
{
    if (realTransform == nullptr)
    {
        output[0] = input[0];
        return;
    }

    for (int k = 0; k <= n / 2; ++k)
    {
        re[(size_t) k] = input[2 * k];
        im[(size_t) k] = input[2 * k + 1];
    }
    realTransform->inverse (re.data(), im.data(), output);
}

//==============================================================================
RealTransform::RealTransform (int size)
    : n (isPowerOfTwo (size) && size >= 2 ? size : 2), transform (n / 2), parts (std::max (1, n / 2 / valuesPerStep))
{
    for (int k = 0; k <= n / 2; ++k)
    {
        const double angle = -twoPi * (double) k / (double) n;
        twiddleRe.push_back ((float) std::cos (angle));
        twiddleIm.push_back ((float) std::sin (angle));
    }
    const auto m = (size_t) n / 2;
    zr.resize (m);
    zi.resize (m);
    workRe.resize (m);
    workIm.resize (m);
}

void RealTransform::forward (const float* input, float* re, float* im) const noexcept
{
    for (int step = 0; step < numSteps(); ++step)
        forwardStep (step, input, re, im);
}

void RealTransform::inverse (const float* re, const float* im, float* output) const noexcept
{
    for (int step = 0; step < numSteps(); ++step)
        inverseStep (step, re, im, output);
}

void RealTransform::forwardStep (int step, const float* input, float* outRe, float* outIm) const noexcept
{
    // The even samples as real parts and the odd ones as imaginary parts make one complex transform of half
    // the size; its bins Z[k] and Z[m - k] separate into the even and odd halves' spectra, which combine into
    // the real signal's bins. Each stage (packing, every pass, separating) is cut into `parts` equal steps.
    const int m = n / 2;
    const int stage = step / parts, part = step % parts;
    if (stage == 0)
    {
        for (int k = m * part / parts, end = m * (part + 1) / parts; k < end; ++k)
        {
            zr[(size_t) k] = input[2 * k];
            zi[(size_t) k] = input[2 * k + 1];
        }
        return;
    }
    if (stage <= transform.numPasses())
    {
        transform.forwardPassPart (stage - 1, part, parts, zr.data(), zi.data(), workRe.data(), workIm.data());
        return;
    }

    // The passes leave their result in the work arrays after an odd number of them.
    const bool inWork = transform.resultInWork();
    const float* r = inWork ? workRe.data() : zr.data();
    const float* i = inWork ? workIm.data() : zi.data();
    if (part == 0)
    {
        outRe[0] = r[0] + i[0];
        outIm[0] = 0.0f;
        outRe[m] = r[0] - i[0];
        outIm[m] = 0.0f;
    }

    // Bins k and m - k come from the same two values: with E = (Z[k] + conj Z[m-k]) / 2 and
    // O = (Z[k] - conj Z[m-k]) / 2i, X[k] = E + W^k O and X[m-k] = conj (E - W^k O).
    const float* wr = twiddleRe.data();
    const float* wi = twiddleIm.data();
    const int half = m / 2;
    for (int k = 1 + half * part / parts, end = 1 + half * (part + 1) / parts; k < end; ++k)
    {
        const int j = m - k;
        const float evenR = 0.5f * (r[k] + r[j]), evenI = 0.5f * (i[k] - i[j]);
        const float oddR = 0.5f * (i[k] + i[j]), oddI = -0.5f * (r[k] - r[j]);
        const float turnedR = wr[k] * oddR - wi[k] * oddI, turnedI = wr[k] * oddI + wi[k] * oddR;
        outRe[k] = evenR + turnedR;
        outIm[k] = evenI + turnedI;
        outRe[j] = evenR - turnedR;
        outIm[j] = turnedI - evenI;
    }
}

void RealTransform::inverseStep (int step, const float* inRe, const float* inIm, float* output) const noexcept
{
    // The reverse of the forward split: rebuild the half-size complex spectrum (even samples' spectrum plus
    // i times the odd samples'), transform it back, and read the even and odd samples off its real and
    // imaginary parts. Bins k and m - k again give two values at once: with E = X[k] + conj X[m-k] and
    // O = (X[k] - conj X[m-k]) e^{+2 pi i k / n}, Z[k] = E + i O and Z[m-k] = conj E + i conj O.
    const int m = n / 2;
    const int stage = step / parts, part = step % parts;
    if (stage == 0)
    {
        const float* wr = twiddleRe.data();
        const float* wi = twiddleIm.data();
        const int half = m / 2;
        for (int k = 1 + half * part / parts, end = 1 + half * (part + 1) / parts; k < end; ++k)
        {
            const int j = m - k;
            const float xr = inRe[k], xi = inIm[k], cr = inRe[j], ci = -inIm[j];
            const float evenR = xr + cr, evenI = xi + ci;
            const float dr = xr - cr, di = xi - ci;
            const float oddR = dr * wr[k] + di * wi[k], oddI = di * wr[k] - dr * wi[k];
            zr[(size_t) k] = evenR - oddI;
            zi[(size_t) k] = evenI + oddR;
            zr[(size_t) j] = evenR + oddI;
            zi[(size_t) j] = oddR - evenI;
        }
        if (part == 0)
        {
            zr[0] = inRe[0] + inRe[m];
            zi[0] = inRe[0] - inRe[m];
        }
        return;
    }
    if (stage <= transform.numPasses())
    {
        // The inverse is the forward transform with the real and imaginary parts swapped.
        transform.forwardPassPart (stage - 1, part, parts, zi.data(), zr.data(), workIm.data(), workRe.data());
        return;
    }

    const bool inWork = transform.resultInWork();
    const float* r = inWork ? workRe.data() : zr.data();
    const float* i = inWork ? workIm.data() : zi.data();
    for (int k = m * part / parts, end = m * (part + 1) / parts; k < end; ++k)
    {
        output[2 * k] = r[k];
        output[2 * k + 1] = i[k];
    }
}
} // namespace zarvo::fft

//==============================================================================
// The entry points the framework's FFT calls when it is built to use a statically linked FFT library.
#if defined(__GNUC__) && ! defined(_WIN32)
 #define ZARVO_FFT_ENTRY extern "C" __attribute__ ((visibility ("hidden")))
#else
 #define ZARVO_FFT_ENTRY extern "C"
#endif

namespace
{
void* makePlan (zarvo::fft::Plan::Kind kind, int size)
{
    return zarvo::fft::Plan::create (kind, size).release();
}

void runPlan (void* plan, const void* input, void* output) noexcept
{
    if (plan != nullptr)
        static_cast<const zarvo::fft::Plan*> (plan)->execute (static_cast<const float*> (input), static_cast<float*> (output));
}
} // namespace

ZARVO_FFT_ENTRY void* fftwf_plan_dft_1d (int size, void*, void*, int sign, int)
{
    return makePlan (sign < 0 ? zarvo::fft::Plan::Kind::complexForward : zarvo::fft::Plan::Kind::complexInverse, size);
}

ZARVO_FFT_ENTRY void* fftwf_plan_dft_r2c_1d (int size, void*, void*, int)
{
    return makePlan (zarvo::fft::Plan::Kind::realToComplex, size);
}

ZARVO_FFT_ENTRY void* fftwf_plan_dft_c2r_1d (int size, void*, void*, int)
{
    return makePlan (zarvo::fft::Plan::Kind::complexToReal, size);
}

ZARVO_FFT_ENTRY void fftwf_destroy_plan (void* plan)
{
    delete static_cast<zarvo::fft::Plan*> (plan);
}

ZARVO_FFT_ENTRY void fftwf_execute_dft (void* plan, void* input, void* output)
{
    runPlan (plan, input, output);
}

ZARVO_FFT_ENTRY void fftwf_execute_dft_r2c (void* plan, void* input, void* output)
{
    runPlan (plan, input, output);
}

ZARVO_FFT_ENTRY void fftwf_execute_dft_c2r (void* plan, void* input, void* output)
{
    runPlan (plan, input, output);
}
