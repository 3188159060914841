#pragma once

#include <cstring>

namespace zarvo
{
// y[i] = sum over j of taps[j] * x[i + j], for i in 0..n: `taps` is the response reversed and x starts
// length - 1 samples before the first output's own input sample. Every output adds its products in the
// same order (j rising) with one accumulator, whichever branch computes it, so a sample's value does not
// depend on where it falls in a block.
inline void directConvolution (const float* taps, int length, const float* x, float* y, int n) noexcept
{
    int i = 0;

#if defined(__GNUC__) || defined(__clang__)
    // Sixteen outputs at a time in four vector registers: one input load, one multiply and one add per tap
    // and register, no store until the sums are complete.
    using Vector = float __attribute__ ((vector_size (16)));
    constexpr int lanes = 4;
    const auto load = [] (const float* p) noexcept {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    };

    constexpr int registers = 4;
    for (; i + lanes * registers <= n; i += lanes * registers)
    {
        Vector sum[registers] = {};
        for (int j = 0; j < length; ++j)
        {
            const float c = taps[j];
            const Vector tap = { c, c, c, c };
            const float* in = x + i + j;
            for (int r = 0; r < registers; ++r)
                sum[r] += tap * load (in + lanes * r);
        }
        std::memcpy (y + i, sum, sizeof (sum));
    }

    for (; i + lanes <= n; i += lanes)
    {
        Vector sum = {};
        for (int j = 0; j < length; ++j)
        {
            const float c = taps[j];
            sum += Vector { c, c, c, c } * load (x + i + j);
        }
        std::memcpy (y + i, &sum, sizeof (sum));
    }
#endif

    for (; i < n; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < length; ++j)
            sum += taps[j] * x[i + j];
        y[i] = sum;
    }
}
} // namespace zarvo
