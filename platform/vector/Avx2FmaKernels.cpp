#include "platform/vector/KernelLoops.h"
#include "platform/vector/VectorKernels.h"

#include <immintrin.h>

namespace kelm::platform
{
namespace
{
// Only the functions that carry the target attribute are compiled for AVX2 and FMA; the loops
// are inlined into them. Compiling the whole file with -mavx2 instead would also compile the
// header functions it instantiates (the standard library's among them) for AVX2, and the linker
// may keep such a copy for every caller in the module, the baseline ones included.
using Arithmetic = kernels::FusedMultiplyAdd;

[[gnu::target ("avx2,fma")]] void add (const float* a, const float* b, float* dest, int count) noexcept
{
    kernels::add<Arithmetic> (a, b, dest, count);
}

[[gnu::target ("avx2,fma")]] void multiply (const float* a, const float* b, float* dest, int count) noexcept
{
    kernels::multiply<Arithmetic> (a, b, dest, count);
}

[[gnu::target ("avx2,fma")]] void multiplyByConstant (const float* source, float factor, float* dest, int count) noexcept
{
    kernels::multiplyByConstant<Arithmetic> (source, factor, dest, count);
}

/** dest[i] = (accumulate ? dest[i] : 0) + a[i] * b[i], four complex values a step: the real
    and imaginary parts of a are spread over both lanes of each value, and one fused
    multiply-add-subtract gives xr * yr - xi * yi and xr * yi + xi * yr at once (the compiler's own
    version shuffles the parts apart and back). Rounds as complexProduct<FusedMultiplyAdd>. */
template <bool accumulate>
[[gnu::target ("avx2,fma")]] inline void computeComplexProducts (const std::complex<float>* a, const std::complex<float>* b,
                                                                 std::complex<float>* dest, int count) noexcept
{
    const float* x = interleaved (a);
    const float* y = interleaved (b);
    float* z = interleaved (dest);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256 xs = _mm256_loadu_ps (x + 2 * i);
        const __m256 ys = _mm256_loadu_ps (y + 2 * i);
        const __m256 crossed = _mm256_mul_ps (_mm256_movehdup_ps (xs), _mm256_permute_ps (ys, 0xb1)); // xi * yi, xi * yr
        __m256 product = _mm256_fmaddsub_ps (_mm256_moveldup_ps (xs), ys, crossed);
        if (accumulate)
            product = _mm256_add_ps (_mm256_loadu_ps (z + 2 * i), product);
        _mm256_storeu_ps (z + 2 * i, product);
    }
    for (; i < count; ++i)
    {
        const ComplexParts p = kernels::complexProduct<Arithmetic> (x, y, i);
        z[2 * i] = accumulate ? z[2 * i] + p.real : p.real;
        z[2 * i + 1] = accumulate ? z[2 * i + 1] + p.imag : p.imag;
    }
}

[[gnu::target ("avx2,fma")]] void complexMultiply (const std::complex<float>* a, const std::complex<float>* b,
                                                   std::complex<float>* dest, int count) noexcept
{
    computeComplexProducts<false> (a, b, dest, count);
}

[[gnu::target ("avx2,fma")]] void complexAddProduct (const std::complex<float>* a, const std::complex<float>* b,
                                                     std::complex<float>* accumulator, int count) noexcept
{
    computeComplexProducts<true> (a, b, accumulator, count);
}

/** Sums of products need several independent running sums to keep the fused multiply-adds busy
    (each waits four cycles for the one before): the compiler keeps only as many as the loop
    text names, so these loops name their vector registers and unroll the loops over them. */
[[gnu::target ("avx2,fma")]] float dotProduct (const float* a, const float* b, int count) noexcept
{
    __m256 sums[4] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    int i = 0;
    for (; i + 32 <= count; i += 32)
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q)
            sums[q] = _mm256_fmadd_ps (_mm256_loadu_ps (a + i + 8 * q), _mm256_loadu_ps (b + i + 8 * q), sums[q]);
    // Short products (a resampled bin's weights, a resampling filter's taps) mostly end here.
    for (; i + 8 <= count; i += 8)
        sums[0] = _mm256_fmadd_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i), sums[0]);

    const __m256 sum8 = _mm256_add_ps (_mm256_add_ps (sums[0], sums[1]), _mm256_add_ps (sums[2], sums[3]));
    const __m128 sum4 = _mm_add_ps (_mm256_castps256_ps128 (sum8), _mm256_extractf128_ps (sum8, 1));
    const __m128 sum2 = _mm_add_ps (sum4, _mm_movehl_ps (sum4, sum4));
    float sum = _mm_cvtss_f32 (_mm_add_ss (sum2, _mm_movehdup_ps (sum2)));
    for (; i < count; ++i)
        sum = std::fma (a[i], b[i], sum);
    return sum;
}

/** dest[k .. k + 8 * vectors) = (accumulate ? dest[k] : 0) + the sliding dot products there:
    the even taps and the odd ones go to separate vector sums. */
template <int vectors, bool accumulate>
[[gnu::target ("avx2,fma")]] inline void computeSlidingGroup (const float* source, const float* taps, int tapCount, float* dest,
                                                              int k) noexcept
{
    const int pairedTaps = tapCount - tapCount % 2;
    __m256 evenSums[vectors];
    __m256 oddSums[vectors];
#pragma GCC unroll 4
    for (int q = 0; q < vectors; ++q)
    {
        evenSums[q] = accumulate ? _mm256_loadu_ps (dest + k + 8 * q) : _mm256_setzero_ps();
        oddSums[q] = _mm256_setzero_ps();
    }
    for (int t = 0; t < pairedTaps; t += 2)
    {
        const __m256 evenTap = _mm256_broadcast_ss (taps + t);
        const __m256 oddTap = _mm256_broadcast_ss (taps + t + 1);
        const float* window = source + k + t;
#pragma GCC unroll 4
        for (int q = 0; q < vectors; ++q)
        {
            evenSums[q] = _mm256_fmadd_ps (_mm256_loadu_ps (window + 8 * q), evenTap, evenSums[q]);
            oddSums[q] = _mm256_fmadd_ps (_mm256_loadu_ps (window + 8 * q + 1), oddTap, oddSums[q]);
        }
    }
    if (pairedTaps < tapCount)
    {
        const __m256 lastTap = _mm256_broadcast_ss (taps + pairedTaps);
        const float* window = source + k + pairedTaps;
#pragma GCC unroll 4
        for (int q = 0; q < vectors; ++q)
            evenSums[q] = _mm256_fmadd_ps (_mm256_loadu_ps (window + 8 * q), lastTap, evenSums[q]);
    }
#pragma GCC unroll 4
    for (int q = 0; q < vectors; ++q)
        _mm256_storeu_ps (dest + k + 8 * q, _mm256_add_ps (evenSums[q], oddSums[q]));
}

/** The sliding dot products in groups of 32 results (four vector sums for the even taps and four
    for the odd ones), then of 16 and of 8, then one by one. Every result is summed the same way
    in any group; the wider groups only keep more sums going at once, which is what a block of
    16 to 31 samples waits on with groups of 8. */
template <bool accumulate>
[[gnu::target ("avx2,fma")]] inline void computeSlidingDotProducts (const float* source, const float* taps, int tapCount,
                                                                    float* dest, int count) noexcept
{
    int k = 0;
    for (; k + 32 <= count; k += 32)
        computeSlidingGroup<4, accumulate> (source, taps, tapCount, dest, k);
    for (; k + 16 <= count; k += 16)
        computeSlidingGroup<2, accumulate> (source, taps, tapCount, dest, k);
    for (; k + 8 <= count; k += 8)
        computeSlidingGroup<1, accumulate> (source, taps, tapCount, dest, k);
    for (; k < count; ++k)
    {
        float sum = accumulate ? dest[k] : 0.0f;
        for (int t = 0; t < tapCount; ++t)
            sum = std::fma (source[k + t], taps[t], sum);
        dest[k] = sum;
    }
}

[[gnu::target ("avx2,fma")]] void phase (const std::complex<float>* source, float* dest, int count) noexcept
{
    kernels::phase<Arithmetic> (source, dest, count);
}

[[gnu::target ("avx2,fma")]] void polarToCartesian (const float* magnitude, const float* phase, std::complex<float>* dest,
                                                    int count) noexcept
{
    kernels::polarToCartesian<Arithmetic> (magnitude, phase, dest, count);
}

[[gnu::target ("avx2,fma")]] void slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest,
                                                      int count) noexcept
{
    computeSlidingDotProducts<false> (source, taps, tapCount, dest, count);
}

[[gnu::target ("avx2,fma")]] void addSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest,
                                                         int count) noexcept
{
    computeSlidingDotProducts<true> (source, taps, tapCount, dest, count);
}

/** The results past the last whole group of 8 (count - whole of them, fewer than 8) of two rows
    at once, one result a lane: each lane sums tap by tap as the one-by-one loop of
    computeSlidingDotProducts does, so the bits are the same, but the two rows' sums and the
    results of a row go side by side instead of each multiply-add waiting for the one before.
    That wait is what a block of a few samples costs. Masked loads and stores touch no element
    past the results. */
template <int rows, bool accumulate>
[[gnu::target ("avx2,fma")]] inline void computeSlidingRest (const float* const* sources, const float* const* taps, int tapCount,
                                                             float* const* dests, int whole, int count) noexcept
{
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count - whole), lanes);
    __m256 sums[rows];
#pragma GCC unroll 2
    for (int r = 0; r < rows; ++r)
        sums[r] = accumulate ? _mm256_maskload_ps (dests[r] + whole, mask) : _mm256_setzero_ps();
    for (int t = 0; t < tapCount; ++t)
#pragma GCC unroll 2
        for (int r = 0; r < rows; ++r)
            sums[r] = _mm256_fmadd_ps (_mm256_maskload_ps (sources[r] + whole + t, mask), _mm256_broadcast_ss (taps[r] + t),
                                       sums[r]);
#pragma GCC unroll 2
    for (int r = 0; r < rows; ++r)
        _mm256_maskstore_ps (dests[r] + whole, mask, sums[r]);
}

template <bool accumulate>
[[gnu::target ("avx2,fma")]] inline void computeSlidingDotProductRows (const float* const* sources, const float* const* taps,
                                                                       int tapCount, float* const* dests, int rows,
                                                                       int count) noexcept
{
    const int whole = count - count % 8;
    if (whole > 0)
        for (int row = 0; row < rows; ++row)
            computeSlidingDotProducts<accumulate> (sources[row], taps[row], tapCount, dests[row], whole);
    if (whole == count)
        return;
    int row = 0;
    for (; row + 2 <= rows; row += 2)
        computeSlidingRest<2, accumulate> (sources + row, taps + row, tapCount, dests + row, whole, count);
    if (row < rows)
        computeSlidingRest<1, accumulate> (sources + row, taps + row, tapCount, dests + row, whole, count);
}

[[gnu::target ("avx2,fma")]] void slidingDotProductRows (const float* const* sources, const float* const* taps, int tapCount,
                                                         float* const* dests, int rows, int count, bool add) noexcept
{
    if (add)
        computeSlidingDotProductRows<true> (sources, taps, tapCount, dests, rows, count);
    else
        computeSlidingDotProductRows<false> (sources, taps, tapCount, dests, rows, count);
}

// AVX2 alone for the loops that must keep the baseline's bits: without FMA in the target the
// compiler cannot fuse their multiply-adds, and they run at twice the baseline's width.

[[gnu::target ("avx2")]] void addSquaredMagnitudes (const std::complex<float>* source, const float* partial, float rootScale,
                                                    bool root, float* dest, int count) noexcept
{
    kernels::addSquaredMagnitudes<Arithmetic> (source, partial, rootScale, root, dest, count);
}

[[gnu::target ("avx2")]] void standardNormalPairs (const std::int32_t* radiusBits, const std::uint32_t* angleBits, float* first,
                                                   float* second, int count) noexcept
{
    kernels::standardNormalPairs<Arithmetic> (radiusBits, angleBits, first, second, count);
}

constexpr VectorKernels avx2FmaKernels {
    add,
    multiply,
    multiplyByConstant,
    complexMultiply,
    complexAddProduct,
    dotProduct,
    phase,
    polarToCartesian,
    slidingDotProducts,
    addSlidingDotProducts,
    slidingDotProductRows,
    addSquaredMagnitudes,
    standardNormalPairs,
};
} // namespace

const VectorKernels* getAvx2FmaKernels() noexcept
{
    // __builtin_cpu_init makes the test safe even during the static set-up of another library.
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return supported ? &avx2FmaKernels : nullptr;
}

} // namespace kelm::platform
