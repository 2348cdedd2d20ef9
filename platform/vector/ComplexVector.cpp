#include "platform/vector/ComplexVector.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

#include <cmath>

namespace kelm::platform
{

VectorStatus magnitude (const std::complex<float>* source, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // sqrt(re^2 + im^2) rather than std::abs, whose overflow-safe scaling is slower; spectra of
    // audio never come near the float range. The exact square root, not the vectorising
    // approximation: magnitudes are taken at prepare time and by displays, where exact values
    // (|3 + 4i| = 5) matter more than speed.
    const float* z = interleaved (source);
    writeElements (dest, count, [=] (int i) { return std::sqrt (z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1]); });
    return VectorStatus::ok;
}

VectorStatus phase (const std::complex<float>* source, float* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().phase (source, dest, count); }, count, source, dest);
}

VectorStatus polarToCartesian (const float* magnitude, const float* phase, std::complex<float>* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().polarToCartesian (magnitude, phase, dest, count); }, count, magnitude, phase,
                          dest);
}

} // namespace kelm::platform
