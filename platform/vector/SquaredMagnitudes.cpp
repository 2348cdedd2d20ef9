/*
 * Both functions check their arguments and then run one shared kernel, told apart by the scale and
 * root flag they pass.
 */
#include "platform/vector/SquaredMagnitudes.h"

#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{

VectorStatus addSquaredMagnitudes (const std::complex<float>* source, const float* partial, float* dest, int count) noexcept
{
    // partial stays out of the checked pointers because null is valid there and means a sum that
    // starts at 0.
    return runVectorCall ([&] { getActiveKernels().addSquaredMagnitudes (source, partial, 1.0f, false, dest, count); }, count,
                          source, dest);
}

VectorStatus addSquaredMagnitudesScaledRoot (const std::complex<float>* source, const float* partial, float scale, float* dest,
                                             int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().addSquaredMagnitudes (source, partial, scale, true, dest, count); }, count,
                          source, dest);
}

} // namespace kelm::platform
