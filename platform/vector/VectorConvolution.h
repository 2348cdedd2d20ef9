#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::platform
{

// Direct convolution: the dot products of a short set of taps with every position of a longer
// source (what a direct-form FIR filter computes for a block). The taps are given in the order
// they meet the source, that is reversed relative to an impulse response. A count or tap count
// of 0 or less gives sizeError, a null pointer nullPointerError, and nothing is written then.
// dest must not overlap source or taps.
//
// Each result is summed tap by tap from the first, so it may differ in the last bits from
// dotProduct, which sums in groups.

/** dest[k] = sum over t < tapCount of source[k + t] * taps[t], for k < count (source holds
    count + tapCount - 1 values). */
VectorStatus slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept;

/** dest[k] += sum over t < tapCount of source[k + t] * taps[t], for k < count. */
VectorStatus addSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept;

/** slidingDotProducts, or with add addSlidingDotProducts, for every row r < rows: on sources[r],
    taps[r] and dests[r], with the same results bit for bit. The rows are worked on together
    where a block is too short for the groups of eight results, so that one row's sum need not
    wait for the next (a result of a few-sample block is a chain of tapCount multiply-adds). Rows
    may share a source or taps; no destination row may overlap another row's arguments. A rows,
    count or tap count of 0 or less gives sizeError, a null array or row nullPointerError. */
VectorStatus slidingDotProductRows (const float* const* sources, const float* const* taps, int tapCount, float* const* dests,
                                    int rows, int count, bool add) noexcept;

} // namespace kelm::platform
