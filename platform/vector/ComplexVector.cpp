#include "platform/vector/ComplexVector.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"

#include <cmath>

namespace kelm::platform
{

VectorStatus magnitude (const std::complex<float>* source, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // sqrt(re^2 + im^2) rather than std::abs, whose overflow-safe scaling is slower; spectra of
    // audio never come near the float range.
    const float* z = interleaved (source);
    writeElements (dest, count, [=] (int i) { return std::sqrt (z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1]); });
    return VectorStatus::ok;
}

VectorStatus phase (const std::complex<float>* source, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        dest[i] = std::atan2 (source[i].imag(), source[i].real());
    return VectorStatus::ok;
}

VectorStatus polarToCartesian (const float* magnitude, const float* phase,
                               std::complex<float>* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, magnitude, phase, dest); status != VectorStatus::ok)
        return status;
    for (int i = 0; i < count; ++i)
        dest[i] = { magnitude[i] * std::cos (phase[i]), magnitude[i] * std::sin (phase[i]) };
    return VectorStatus::ok;
}

} // namespace kelm::platform
