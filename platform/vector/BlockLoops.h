#pragma once

#include <complex>

namespace kelm::platform
{

// How the kernels loop. At -O2 the compiler vectorises only code that needs neither a run-time
// test for overlapping arrays nor a scalar loop for the leftover elements. So the kernels walk
// their data in blocks of a fixed width: each block is computed from its loaded inputs into a
// local array and then stored, which compiles to vector instructions, and the few elements after
// the last whole block run one by one. Computing a whole block before storing it also keeps
// in-place use (dest the same array as a source) correct.

constexpr int blockWidth = 8;

/** dest[i] = elementOf (i) for i < count. */
template <typename T, typename ElementOf>
void writeElements (T* dest, int count, ElementOf elementOf) noexcept
{
    const int wholeCount = count - count % blockWidth;
    for (int i = 0; i < wholeCount; i += blockWidth)
    {
        T block[blockWidth];
        for (int j = 0; j < blockWidth; ++j)
            block[j] = elementOf (i + j);
        for (int j = 0; j < blockWidth; ++j)
            dest[i + j] = block[j];
    }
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
inline const float* interleaved (const std::complex<float>* values) noexcept { return reinterpret_cast<const float*> (values); }
inline float* interleaved (std::complex<float>* values) noexcept { return reinterpret_cast<float*> (values); }

/** dest[i] = elementOf (i) for i < count complex values. */
template <typename ElementOf>
void writeComplexElements (std::complex<float>* destination, int count, ElementOf elementOf) noexcept
{
    constexpr int valuesPerBlock = blockWidth / 2;
    float* dest = interleaved (destination);
    const int wholeCount = count - count % valuesPerBlock;
    for (int i = 0; i < wholeCount; i += valuesPerBlock)
    {
        float block[blockWidth];
        for (int j = 0; j < valuesPerBlock; ++j)
        {
            const ComplexParts value = elementOf (i + j);
            block[2 * j] = value.real;
            block[2 * j + 1] = value.imag;
        }
        for (int j = 0; j < blockWidth; ++j)
            dest[2 * i + j] = block[j];
    }
    for (int i = wholeCount; i < count; ++i)
    {
        const ComplexParts value = elementOf (i);
        dest[2 * i] = value.real;
        dest[2 * i + 1] = value.imag;
    }
}

/** combine (... combine (combine (initial, elementOf (0)), elementOf (1)) ..., elementOf (count - 1)),
    computed as blockWidth independent partial results that are combined at the end: the
    compiler packs independent partials into vector registers, but may not reorder one running
    result. combine must be associative and commutative up to rounding. */
template <typename Result, typename ElementOf, typename Combine>
Result reduceElements (int count, Result initial, ElementOf elementOf, Combine combine) noexcept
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
