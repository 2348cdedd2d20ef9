#pragma once

#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

// Complex and polar kernels. A count of 0 or less gives sizeError, a null pointer
// nullPointerError, and nothing is written then. Magnitudes take the exact square root; phase
// and polar to Cartesian use the vectorising arctangent, sine and cosine of ElementMaths.h:
// phases within 2.8e-7 radians, polar to Cartesian within 9.2e-8 of the magnitude for phases up
// to 1e4 radians.

/** dest[i] = |source[i]|. */
VectorStatus magnitude (const std::complex<float>* source, float* dest, int count) noexcept;

/** dest[i] = atan2(imaginary, real) of source[i], in radians in [-pi, pi]. */
VectorStatus phase (const std::complex<float>* source, float* dest, int count) noexcept;

/** dest[i] = magnitude[i] * (cos phase[i] + i sin phase[i]). */
VectorStatus polarToCartesian (const float* magnitude, const float* phase, std::complex<float>* dest, int count) noexcept;

} // namespace kelm::platform
