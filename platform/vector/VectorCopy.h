#pragma once

#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

// Fill, copy and reorder kernels. Every function returns sizeError for a count of 0 or less and
// nullPointerError for a null pointer, and writes nothing then.

/** dest[i] = 0. */
VectorStatus zero (float* dest, int count) noexcept;
VectorStatus zero (double* dest, int count) noexcept;
VectorStatus zero (std::complex<float>* dest, int count) noexcept;

/** dest[i] = value. */
VectorStatus set (float value, float* dest, int count) noexcept;
VectorStatus set (double value, double* dest, int count) noexcept;
VectorStatus set (std::complex<float> value, std::complex<float>* dest, int count) noexcept;

/** Copies numBytes bytes; source and dest may overlap. */
VectorStatus moveBytes (const void* source, void* dest, int numBytes) noexcept;

/** dest[i] = source[count - 1 - i]. source and dest are the same array (reversal in place) or
    do not overlap. */
VectorStatus flip (const float* source, float* dest, int count) noexcept;

/** Up-sampling by zero insertion: dest[k * factor + phase] = source[k] for k < sourceCount and
    every other element of dest's sourceCount * factor elements 0. factor >= 1,
    0 <= phase < factor. */
VectorStatus sampleUp (const float* source, int sourceCount, float* dest, int factor, int phase) noexcept;

/** Precision conversions: dest[i] = source[i], rounded to nearest when narrowing. */
VectorStatus convert (const float* source, double* dest, int count) noexcept;
VectorStatus convert (const double* source, float* dest, int count) noexcept;

} // namespace kelm::platform
