#pragma once

#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

// Sums of squared magnitudes over several complex rows, one row a call: the power of a
// spectrum summed over channels, and its root-mean-square magnitude. |z|^2 is re x re + im x im,
// rounded as written (no fused multiply-add in any build), and the root is
// approximateSquareRoot (ElementMaths.h), so that every processor gives the same bits. partial
// may be null (the sum starts at 0) or dest (in place); no other overlap. A count of 0 or less
// gives sizeError, a null source or dest nullPointerError, and nothing is written then. Any
// thread; allocates nothing.

/** dest[i] = partial[i] + |source[i]|^2 (0 + |source[i]|^2 without partial). */
VectorStatus addSquaredMagnitudes (const std::complex<float>* source, const float* partial, float* dest, int count) noexcept;

/** dest[i] = approximateSquareRoot ((partial[i] + |source[i]|^2) x scale), partial as above: the
    last row of a sum taken to its root. */
VectorStatus addSquaredMagnitudesScaledRoot (const std::complex<float>* source, const float* partial, float scale, float* dest,
                                             int count) noexcept;

} // namespace kelm::platform
