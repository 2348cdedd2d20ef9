#pragma once

namespace kelm::platform
{

/** The sum of a[i] * b[i] for i < count, added one by one from 0.0f in index order: the sums
    that the dot product gives below a group's width (see dotProduct in VectorMeasures.h), so
    that callers that weigh a few values inline round exactly as it does. Takes valid arguments
    only (count >= 0, non-null pointers when count > 0); any thread, allocates nothing. */
[[gnu::always_inline]] inline float orderedDotProduct (const float* a, const float* b, int count) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace kelm::platform
