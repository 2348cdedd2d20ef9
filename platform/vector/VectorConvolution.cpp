/*
 * Runs the sliding dot products of the active kernel table once sizes and pointers have passed.
 * Tap and row counts are tested here because the shared argument check takes a single count. The
 * tests come before the kernel call, so a failing call leaves the destinations as they were.
 */
#include "platform/vector/VectorConvolution.h"

#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{

VectorStatus slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    if (tapCount <= 0)
        return VectorStatus::sizeError;
    return runVectorCall ([&] { getActiveKernels().slidingDotProducts (source, taps, tapCount, dest, count); }, count, source,
                          taps, dest);
}

VectorStatus addSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    if (tapCount <= 0)
        return VectorStatus::sizeError;
    return runVectorCall ([&] { getActiveKernels().addSlidingDotProducts (source, taps, tapCount, dest, count); }, count, source,
                          taps, dest);
}

VectorStatus slidingDotProductRows (const float* const* sources, const float* const* taps, int tapCount, float* const* dests,
                                    int rows, int count, bool add) noexcept
{
    if (tapCount <= 0 || rows <= 0)
        return VectorStatus::sizeError;
    if (const auto status = checkVectorArguments (count, sources, taps, dests); status != VectorStatus::ok)
        return status;
    // The row pointers can be read now that the outer arrays are known to be non-null. Testing
    // them ahead of the kernel means that a null in the last row also keeps the earlier rows
    // unwritten.
    for (int row = 0; row < rows; ++row)
        if (sources[row] == nullptr || taps[row] == nullptr || dests[row] == nullptr)
            return VectorStatus::nullPointerError;
    getActiveKernels().slidingDotProductRows (sources, taps, tapCount, dests, rows, count, add);
    return VectorStatus::ok;
}

} // namespace kelm::platform
