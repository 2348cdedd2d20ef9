#pragma once

#include <complex>

namespace kelm::platform
{

// How the kernels loop. At -O2 the compiler vectorises only loops that need neither a run-time
// test for overlapping arrays nor a vector loop for the leftover elements. So the writers walk
// their data in blocks of blockWidth elements (a count that any vector width up to eight floats
// divides) and then the few leftover elements one by one. The loop over a block promises (ivdep)
// that no element depends on another one's store: dest may be the same array as a source (in
// place), but no other overlap is allowed. Each element is written straight to dest, so a block
// compiles to vector loads, operations and stores, in the 4-float registers of the baseline and
// the 8-float ones of AVX alike.

constexpr int blockWidth = 8;

/** dest[i] = elementOf (i) for i < count. */
template <typename T, typename ElementOf>
[[gnu::always_inline]] inline void writeElements (T* dest, int count, ElementOf elementOf) noexcept
{
    const int wholeCount = count - count % blockWidth;
    // Inlined where dest is a small array, GCC at -O3 unrolls a block into blockWidth stores and
    // warns (-Warray-bounds) that they pass the array's end, although a count that short never
    // enters this loop. Only the whole-block loop is exempt: the leftover loop and every caller
    // keep the warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    for (int start = 0; start < wholeCount; start += blockWidth)
#pragma GCC ivdep
        for (int i = start; i < start + blockWidth; ++i)
            dest[i] = elementOf (i);
#pragma GCC diagnostic pop
    for (int i = wholeCount; i < count; ++i)
        dest[i] = elementOf (i);
}

/** One complex result as two floats: the compiler vectorises interleaved floats, not
    std::complex values. */
struct ComplexParts
{
    float real;
    float imag;
};

/** The interleaved (real, imaginary) floats that every std::complex<float> array consists of. */
inline const float* interleaved (const std::complex<float>* values) noexcept
{
    return reinterpret_cast<const float*> (values);
}
inline float* interleaved (std::complex<float>* values) noexcept
{
    return reinterpret_cast<float*> (values);
}

/** dest[i] = elementOf (i) for i < count complex values. */
template <typename ElementOf>
[[gnu::always_inline]] inline void writeComplexElements (std::complex<float>* destination, int count, ElementOf elementOf) noexcept
{
    float* dest = interleaved (destination);
    const auto write = [=] (int i)
    {
        const ComplexParts value = elementOf (i);
        dest[2 * i] = value.real;
        dest[2 * i + 1] = value.imag;
    };
    const int wholeCount = count - count % blockWidth;
    for (int start = 0; start < wholeCount; start += blockWidth)
#pragma GCC ivdep
        for (int i = start; i < start + blockWidth; ++i)
            write (i);
    for (int i = wholeCount; i < count; ++i)
        write (i);
}

/** combine (... combine (combine (initial, elementOf (0)), elementOf (1)) ..., elementOf (count - 1)),
    computed as blockWidth independent partial results that are combined at the end: the
    compiler packs independent partials into vector registers, but may not reorder one running
    result. combine must be associative and commutative up to rounding. */
template <typename Result, typename ElementOf, typename Combine>
[[gnu::always_inline]] inline Result reduceElements (int count, Result initial, ElementOf elementOf, Combine combine) noexcept
{
    Result partials[blockWidth];
    for (auto& partial : partials)
        partial = initial;

    const int wholeCount = count - count % blockWidth;
    for (int i = 0; i < wholeCount; i += blockWidth)
        for (int j = 0; j < blockWidth; ++j)
            partials[j] = combine (partials[j], elementOf (i + j));

    Result result = initial;
    for (const auto partial : partials)
        result = combine (result, partial);
    for (int i = wholeCount; i < count; ++i)
        result = combine (result, elementOf (i));
    return result;
}

} // namespace kelm::platform
