#pragma once

#include "platform/vector/BlockLoops.h"
#include "platform/vector/BoxMuller.h"
#include "platform/vector/ElementMaths.h"

#include <cmath>
#include <complex>
#include <cstdint>

namespace kelm::platform::kernels
{

// The element loops of the vector functions that are built once for every instruction set (see
// VectorKernels.h). Each loop is a template over how a product is added to a sum, so that the
// baseline build and the fused multiply-add build come from one text. The loops take valid
// arguments only: count >= 0, and non-null pointers when count > 0. They are always inlined into
// the function that instantiates them, so that they are compiled for that function's
// instruction set; an out-of-line copy would be compiled for the baseline.

/** a * b + c rounded twice, as the x86-64-v2 baseline computes it (it has no fused multiply-add);
    results equal the plain expression bit for bit. */
struct SeparateMultiplyAdd
{
    static float multiplyAdd (float a, float b, float c) noexcept { return a * b + c; }
};

/** a * b + c rounded once. Only for loops compiled for a processor with FMA instructions:
    elsewhere std::fma is a slow library call. */
struct FusedMultiplyAdd
{
    static float multiplyAdd (float a, float b, float c) noexcept { return std::fma (a, b, c); }
};

/** The complex product x[i] * y[i] on interleaved floats; std::complex's operator* adds infinity
    and NaN recovery through a library call per element, which stops vectorisation. */
template <typename Arithmetic>
[[gnu::always_inline]] inline ComplexParts complexProduct (const float* x, const float* y, int i) noexcept
{
    const int k = 2 * i;
    return { Arithmetic::multiplyAdd (x[k], y[k], -(x[k + 1] * y[k + 1])),
             Arithmetic::multiplyAdd (x[k], y[k + 1], x[k + 1] * y[k]) };
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void add (const float* a, const float* b, float* dest, int count) noexcept
{
    writeElements (dest, count, [=] (int i) { return a[i] + b[i]; });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void multiply (const float* a, const float* b, float* dest, int count) noexcept
{
    writeElements (dest, count, [=] (int i) { return a[i] * b[i]; });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void multiplyByConstant (const float* source, float factor, float* dest, int count) noexcept
{
    writeElements (dest, count, [=] (int i) { return source[i] * factor; });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void complexMultiply (const std::complex<float>* a, const std::complex<float>* b,
                                                    std::complex<float>* dest, int count) noexcept
{
    const float* x = interleaved (a);
    const float* y = interleaved (b);
    writeComplexElements (dest, count, [=] (int i) { return complexProduct<Arithmetic> (x, y, i); });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void complexAddProduct (const std::complex<float>* a, const std::complex<float>* b,
                                                      std::complex<float>* accumulator, int count) noexcept
{
    const float* x = interleaved (a);
    const float* y = interleaved (b);
    const float* z = interleaved (accumulator);
    writeComplexElements (accumulator, count,
                          [=] (int i)
                          {
                              const ComplexParts p = complexProduct<Arithmetic> (x, y, i);
                              return ComplexParts { z[2 * i] + p.real, z[2 * i + 1] + p.imag };
                          });
}

/** The sum of a[i] * b[i] in blockWidth partial sums (see reduceElements). */
template <typename Arithmetic>
[[gnu::always_inline]] inline float dotProduct (const float* a, const float* b, int count) noexcept
{
    return reduceElements (
        count, 0.0f, [=] (int i) { return a[i] * b[i]; }, [] (float sum, float term) { return sum + term; });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void phase (const std::complex<float>* source, float* dest, int count) noexcept
{
    const float* z = interleaved (source);
    writeElements (dest, count, [=] (int i) { return approximateAtan2 (z[2 * i + 1], z[2 * i]); });
}

template <typename Arithmetic>
[[gnu::always_inline]] inline void polarToCartesian (const float* magnitude, const float* phase, std::complex<float>* dest,
                                                     int count) noexcept
{
    writeComplexElements (dest, count,
                          [=] (int i)
                          {
                              float sine = 0.0f;
                              float cosine = 0.0f;
                              approximateSinCos (phase[i], sine, cosine);
                              return ComplexParts { magnitude[i] * cosine, magnitude[i] * sine };
                          });
}

/** dest[i] = (partial ? partial[i] : 0) + |source[i]|^2, or with root the approximate square root
    of that times rootScale (SquaredMagnitudes.h). No product is added to anything, so every build
    gives the same bits (a build with FMA must not contract it: see the AVX2 table). */
template <typename Arithmetic>
[[gnu::always_inline]] inline void addSquaredMagnitudes (const std::complex<float>* source, const float* partial, float rootScale,
                                                         bool root, float* dest, int count) noexcept
{
    const float* z = interleaved (source);
    const auto power = [=] (int i) { return z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1]; };
    const auto rooted = [=] (float sum) { return approximateSquareRoot (sum * rootScale); };
    if (partial == nullptr && ! root)
        writeElements (dest, count, [=] (int i) { return 0.0f + power (i); });
    else if (partial == nullptr)
        writeElements (dest, count, [=] (int i) { return rooted (0.0f + power (i)); });
    else if (! root)
        writeElements (dest, count, [=] (int i) { return partial[i] + power (i); });
    else
        writeElements (dest, count, [=] (int i) { return rooted (partial[i] + power (i)); });
}

/** (first[i], second[i]) = standardNormalPair (radiusBits[i], angleBits[i]). No product is added
    to anything, so every build gives the same bits (a build with FMA must not contract it: see
    the AVX2 table). The four arrays must not overlap. */
template <typename Arithmetic>
[[gnu::always_inline]] inline void standardNormalPairs (const std::int32_t* radiusBits, const std::uint32_t* angleBits,
                                                        float* first, float* second, int count) noexcept
{
    const int wholeCount = count - count % blockWidth;
    for (int start = 0; start < wholeCount; start += blockWidth)
#pragma GCC ivdep
        for (int i = start; i < start + blockWidth; ++i)
            standardNormalPair (radiusBits[i], angleBits[i], first[i], second[i]);
    for (int i = wholeCount; i < count; ++i)
        standardNormalPair (radiusBits[i], angleBits[i], first[i], second[i]);
}

/** dest[k] = initial (k) + the sliding dot product at k. The results are computed in groups of
    outputsPerGroup whose sums stay in vector registers while the taps go by: a vector load and
    multiply-add per tap for every group of results, instead of a horizontal sum per result. Even
    and odd taps go to separate sums, so that consecutive additions do not wait for each other. */
template <typename Arithmetic, typename Initial>
[[gnu::always_inline]] inline void slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest,
                                                       int count, Initial initial) noexcept
{
    constexpr int outputsPerGroup = 8;
    const int wholeCount = count - count % outputsPerGroup;
    const int pairedTaps = tapCount - tapCount % 2;
    for (int k = 0; k < wholeCount; k += outputsPerGroup)
    {
        float evenSums[outputsPerGroup];
        float oddSums[outputsPerGroup];
        for (int j = 0; j < outputsPerGroup; ++j)
        {
            evenSums[j] = initial (k + j);
            oddSums[j] = 0.0f;
        }
        for (int t = 0; t < pairedTaps; t += 2)
        {
            const float evenTap = taps[t];
            const float oddTap = taps[t + 1];
            const float* window = source + k + t;
            for (int j = 0; j < outputsPerGroup; ++j)
                evenSums[j] = Arithmetic::multiplyAdd (window[j], evenTap, evenSums[j]);
            for (int j = 0; j < outputsPerGroup; ++j)
                oddSums[j] = Arithmetic::multiplyAdd (window[j + 1], oddTap, oddSums[j]);
        }
        if (pairedTaps < tapCount)
        {
            const float lastTap = taps[pairedTaps];
            const float* window = source + k + pairedTaps;
            for (int j = 0; j < outputsPerGroup; ++j)
                evenSums[j] = Arithmetic::multiplyAdd (window[j], lastTap, evenSums[j]);
        }
        for (int j = 0; j < outputsPerGroup; ++j)
            dest[k + j] = evenSums[j] + oddSums[j];
    }
    for (int k = wholeCount; k < count; ++k)
    {
        float sum = initial (k);
        for (int t = 0; t < tapCount; ++t)
            sum = Arithmetic::multiplyAdd (source[k + t], taps[t], sum);
        dest[k] = sum;
    }
}

} // namespace kelm::platform::kernels
