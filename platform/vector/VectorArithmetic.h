#pragma once

#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

// Element-wise arithmetic. dest may be the same array as any source (in-place use); other
// overlaps are not allowed. A count of 0 or less gives sizeError, a null pointer
// nullPointerError, and nothing is written then. Subtraction and division take the subtrahend
// and the divisor first.

/** dest[i] = a[i] + b[i]. */
VectorStatus add (const float* a, const float* b, float* dest, int count) noexcept;

/** dest[i] = minuend[i] - subtrahend[i]. */
VectorStatus subtract (const float* subtrahend, const float* minuend, float* dest, int count) noexcept;

/** dest[i] = a[i] * b[i]. */
VectorStatus multiply (const float* a, const float* b, float* dest, int count) noexcept;

/** dest[i] = source[i] * factor. */
VectorStatus multiplyByConstant (const float* source, float factor, float* dest, int count) noexcept;

/** dest[i] = dividend[i] / divisor[i]. A zero divisor is a warning (divisionByZeroWarning), not
    an error: every element is computed, the ones with a zero divisor hold +-infinity or NaN. */
VectorStatus divide (const float* divisor, const float* dividend, float* dest, int count) noexcept;

/** Complex dest[i] = a[i] * b[i]. */
VectorStatus multiply (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* dest, int count) noexcept;

/** Complex accumulator[i] += a[i] * b[i]. */
VectorStatus addProduct (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* accumulator,
                         int count) noexcept;

} // namespace kelm::platform
