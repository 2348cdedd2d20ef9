/*
 * Fills, copies, reverses, up-samples and converts arrays after testing the arguments. The
 * overloads of zero and set end in one fill template, those of convert in one conversion template.
 * Overlap rules differ: moveBytes accepts overlapping ranges, flip the same array or separate
 * ones.
 */
#include "platform/vector/VectorCopy.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"

#include <algorithm>
#include <cstring>

namespace kelm::platform
{
namespace
{
template <typename T>
VectorStatus fill (T value, T* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [value] (int) { return value; });
    return VectorStatus::ok;
}

template <typename Source, typename Dest>
VectorStatus convertElements (const Source* source, Dest* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // The cast makes the narrowing to float explicit; widening to double is exact.
    writeElements (dest, count, [=] (int i) { return static_cast<Dest> (source[i]); });
    return VectorStatus::ok;
}
} // namespace

VectorStatus zero (float* dest, int count) noexcept
{
    return fill (0.0f, dest, count);
}
VectorStatus zero (double* dest, int count) noexcept
{
    return fill (0.0, dest, count);
}
VectorStatus zero (std::complex<float>* dest, int count) noexcept
{
    return fill (std::complex<float>(), dest, count);
}

VectorStatus set (float value, float* dest, int count) noexcept
{
    return fill (value, dest, count);
}
VectorStatus set (double value, double* dest, int count) noexcept
{
    return fill (value, dest, count);
}
VectorStatus set (std::complex<float> value, std::complex<float>* dest, int count) noexcept
{
    return fill (value, dest, count);
}

VectorStatus moveBytes (const void* source, void* dest, int numBytes) noexcept
{
    // memmove, unlike memcpy, permits overlap. The check has already refused negative sizes, which
    // the cast would turn into huge ones.
    return runVectorCall ([&] { std::memmove (dest, source, static_cast<std::size_t> (numBytes)); }, numBytes, source, dest);
}

VectorStatus flip (const float* source, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // Copying in reverse onto the same array would overwrite values before they are read: {1, 2,
    // 3} would end as {3, 2, 3}. std::reverse swaps from both ends instead.
    if (source == dest)
        std::reverse (dest, dest + count);
    else
        std::reverse_copy (source, source + count, dest);
    return VectorStatus::ok;
}

VectorStatus sampleUp (const float* source, int sourceCount, float* dest, int factor, int phase) noexcept
{
    if (const auto status = checkVectorArguments (sourceCount, source, dest); status != VectorStatus::ok)
        return status;
    if (factor < 1)
        return VectorStatus::sampleFactorError;
    // A phase below factor keeps the last index, (sourceCount - 1) * factor + phase, inside dest.
    if (phase < 0 || phase >= factor)
        return VectorStatus::samplePhaseError;

    // Both operands are widened before the product, which can exceed the int range: 100000 samples
    // at factor 50000 make 5000000000 elements.
    const auto destCount = static_cast<std::size_t> (sourceCount) * static_cast<std::size_t> (factor);
    // The zeros go in first and the samples over them, so source must not overlap dest. Source {7,
    // 8} with factor 3 and phase 1 gives {0, 7, 0, 0, 8, 0}.
    std::fill (dest, dest + destCount, 0.0f);
    for (int k = 0; k < sourceCount; ++k)
        dest[static_cast<std::size_t> (k) * static_cast<std::size_t> (factor) + static_cast<std::size_t> (phase)] = source[k];
    return VectorStatus::ok;
}

VectorStatus convert (const float* source, double* dest, int count) noexcept
{
    return convertElements (source, dest, count);
}
VectorStatus convert (const double* source, float* dest, int count) noexcept
{
    return convertElements (source, dest, count);
}

} // namespace kelm::platform
