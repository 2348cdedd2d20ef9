#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::platform
{

// Clipping kernels. dest may be source (in place). A count of 0 or less gives sizeError, a null
// pointer nullPointerError, and nothing is written then.

/** dest[i] = source[i] > level ? value : source[i]. */
VectorStatus thresholdGreaterThan (const float* source, float* dest, int count, float level, float value) noexcept;

/** dest[i] = source[i] < level ? value : source[i]. */
VectorStatus thresholdLessThan (const float* source, float* dest, int count, float level, float value) noexcept;

/** Both at once: below lowLevel becomes lowValue, above highLevel becomes highValue.
    lowLevel above highLevel gives thresholdError. */
VectorStatus thresholdLessGreater (const float* source, float* dest, int count, float lowLevel, float lowValue, float highLevel,
                                   float highValue) noexcept;

} // namespace kelm::platform
