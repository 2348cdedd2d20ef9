#pragma once

#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

// Complex and polar kernels. A count of 0 or less gives sizeError, a null pointer
// nullPointerError, and nothing is written then.

/** dest[i] = |source[i]|. */
VectorStatus magnitude (const std::complex<float>* source, float* dest, int count) noexcept;

/** dest[i] = atan2(imaginary, real) of source[i], in radians in [-pi, pi]. */
VectorStatus phase (const std::complex<float>* source, float* dest, int count) noexcept;

/** dest[i] = magnitude[i] * (cos phase[i] + i sin phase[i]). */
VectorStatus polarToCartesian (const float* magnitude, const float* phase,
                               std::complex<float>* dest, int count) noexcept;

} // namespace kelm::platform
