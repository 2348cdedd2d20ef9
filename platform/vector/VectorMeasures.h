#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::platform
{

// Measures over a range. A count of 0 or less gives sizeError (a range of nothing has no
// extreme), a null pointer nullPointerError; result is left unchanged then.

/** The smallest element. */
VectorStatus minimum (const float* source, int count, float& result) noexcept;

/** The largest element (signed, not the magnitude). */
VectorStatus maximum (const float* source, int count, float& result) noexcept;

/** sqrt(sum of source[i]^2), summed in double. */
VectorStatus normL2 (const float* source, int count, float& result) noexcept;

/** sum of a[i] * b[i]. */
VectorStatus dotProduct (const float* a, const float* b, int count, float& result) noexcept;
VectorStatus dotProduct (const double* a, const double* b, int count, double& result) noexcept;

} // namespace kelm::platform
