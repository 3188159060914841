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
    while ((1 << passes) < m)
        ++passes;

    // Pass k works on sub-transforms of m >> k points and needs their first half of twiddles.
    twiddleRe.reserve ((size_t) m);
    twiddleIm.reserve ((size_t) m);
    for (int pass = 0; pass < passes; ++pass)
    {
        const int length = m >> pass;
        for (int p = 0; p < length / 2; ++p)
        {
            const double angle = -twoPi * (double) p / (double) length;
            twiddleRe.push_back ((float) std::cos (angle));
            twiddleIm.push_back ((float) std::sin (angle));
        }
    }
}

void ComplexTransform::forward (float* re, float* im, float* workRe, float* workIm) const noexcept
{
    // Stockham's self-sorting decimation in frequency: every pass reads one pair of arrays and writes the
    // other, so the result comes out in natural order without a bit-reversal pass, and the innermost loop runs
    // over contiguous values once the stride reaches the vector width.
    float* xr = re;
    float* xi = im;
    float* yr = workRe;
    float* yi = workIm;
    const float* wr = twiddleRe.data();
    const float* wi = twiddleIm.data();
    int stride = 1;

    for (int pass = 0; pass < passes; ++pass)
    {
        const int half = (m >> pass) / 2;

        if (stride == 1)
        {
            for (int p = 0; p < half; ++p)
            {
                const float ar = xr[p], ai = xi[p];
                const float br = xr[p + half], bi = xi[p + half];
                const float dr = ar - br, di = ai - bi;
                yr[2 * p] = ar + br;
                yi[2 * p] = ai + bi;
                yr[2 * p + 1] = dr * wr[p] - di * wi[p];
                yi[2 * p + 1] = dr * wi[p] + di * wr[p];
            }
        }
        else
        {
            for (int p = 0; p < half; ++p)
            {
                const float cr = wr[p], ci = wi[p];
                const float* __restrict ar = xr + stride * p;
                const float* __restrict ai = xi + stride * p;
                const float* __restrict br = xr + stride * (p + half);
                const float* __restrict bi = xi + stride * (p + half);
                float* __restrict sumR = yr + stride * (2 * p);
                float* __restrict sumI = yi + stride * (2 * p);
                float* __restrict difR = yr + stride * (2 * p + 1);
                float* __restrict difI = yi + stride * (2 * p + 1);

                for (int q = 0; q < stride; ++q)
                {
                    const float dr = ar[q] - br[q], di = ai[q] - bi[q];
                    sumR[q] = ar[q] + br[q];
                    sumI[q] = ai[q] + bi[q];
                    difR[q] = dr * cr - di * ci;
                    difI[q] = dr * ci + di * cr;
                }
            }
        }

        wr += half;
        wi += half;
        stride *= 2;
        std::swap (xr, yr);
        std::swap (xi, yi);
    }

    if (xr != re)
    {
        std::copy (xr, xr + m, re);
        std::copy (xi, xi + m, im);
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

Plan::Plan (Kind kind, int size)
    : planKind (kind),
      n (size),
      transform ((kind == Kind::realToComplex || kind == Kind::complexToReal) ? std::max (1, size / 2) : size)
{
    const auto length = (size_t) transform.size();
    re.resize (length);
    im.resize (length);
    workRe.resize (length);
    workIm.resize (length);

    if (kind == Kind::realToComplex || kind == Kind::complexToReal)
    {
        for (int k = 0; k <= n / 2; ++k)
        {
            const double angle = -twoPi * (double) k / (double) n;
            realTwiddleRe.push_back ((float) std::cos (angle));
            realTwiddleIm.push_back ((float) std::sin (angle));
        }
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
        transform.forward (re.data(), im.data(), workRe.data(), workIm.data());
    else
        transform.forward (im.data(), re.data(), workIm.data(), workRe.data());

    for (int k = 0; k < n; ++k)
    {
        output[2 * k] = re[(size_t) k];
        output[2 * k + 1] = im[(size_t) k];
    }
}

void Plan::executeRealToComplex (const float* input, float* output) const noexcept
{
    if (n == 1)
    {
        output[0] = input[0];
        output[1] = 0.0f;
        return;
    }

    // The even samples as real parts and the odd ones as imaginary parts make one complex transform of half
    // the size; its bins Z[k] and Z[m - k] separate into the even and odd halves' spectra, which combine into
    // the real signal's bins.
    const int m = n / 2;
    for (int k = 0; k < m; ++k)
    {
        re[(size_t) k] = input[2 * k];
        im[(size_t) k] = input[2 * k + 1];
    }
    transform.forward (re.data(), im.data(), workRe.data(), workIm.data());

    output[0] = re[0] + im[0];
    output[1] = 0.0f;
    output[2 * m] = re[0] - im[0];
    output[2 * m + 1] = 0.0f;

    for (int k = 1; k < m; ++k)
    {
        const float zr = re[(size_t) k], zi = im[(size_t) k];
        const float cr = re[(size_t) (m - k)], ci = -im[(size_t) (m - k)]; // conj (Z[m - k])
        const float evenR = 0.5f * (zr + cr), evenI = 0.5f * (zi + ci);
        const float oddR = 0.5f * (zi - ci), oddI = -0.5f * (zr - cr); // (Z[k] - conj (Z[m - k])) / 2i
        const float tr = realTwiddleRe[(size_t) k], ti = realTwiddleIm[(size_t) k];
        output[2 * k] = evenR + tr * oddR - ti * oddI;
        output[2 * k + 1] = evenI + tr * oddI + ti * oddR;
    }
}

void Plan::executeComplexToReal (const float* input, float* output) const noexcept
{
    if (n == 1)
    {
        output[0] = input[0];
        return;
    }

    // The reverse of the real-to-complex split: rebuild the half-size complex spectrum (even samples' spectrum
    // plus i times the odd samples'), transform it back, and read the even and odd samples off its real and
    // imaginary parts. Like the C interface, the imaginary parts of the first and last bins are taken as 0.
    const int m = n / 2;
    const float first = input[0], last = input[2 * m];
    for (int k = 1; k < m; ++k)
    {
        const float xr = input[2 * k], xi = input[2 * k + 1];
        const float cr = input[2 * (m - k)], ci = -input[2 * (m - k) + 1]; // conj (X[m - k])
        const float evenR = xr + cr, evenI = xi + ci;
        const float dr = xr - cr, di = xi - ci;
        const float tr = realTwiddleRe[(size_t) k], ti = -realTwiddleIm[(size_t) k]; // e^{+2 pi i k / n}
        const float oddR = dr * tr - di * ti, oddI = dr * ti + di * tr;
        re[(size_t) k] = evenR - oddI;
        im[(size_t) k] = evenI + oddR;
    }
    re[0] = first + last;
    im[0] = first - last;

    transform.forward (im.data(), re.data(), workIm.data(), workRe.data());

    for (int k = 0; k < m; ++k)
    {
        output[2 * k] = re[(size_t) k];
        output[2 * k + 1] = im[(size_t) k];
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
