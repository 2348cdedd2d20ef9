#pragma once

#include "platform/vector/ElementMaths.h"

#include <cstdint>

namespace kelm::platform
{

/** Two independent standard normal numbers (the Box-Muller transform) from 23 random bits for
    the radius and 32 for the angle, in float and integer arithmetic alone: the same bits give the
    same numbers wherever it is compiled without fused multiply-add. Any thread; allocates
    nothing. */
[[gnu::always_inline]] inline void standardNormalPair (std::int32_t radiusBits, std::uint32_t angleBits, float& first,
                                                       float& second) noexcept
{
    // The radius: u in (0, 1), an odd multiple of 2^-24 (never 0, never 1).
    const float u = static_cast<float> (2 * radiusBits + 1) * 5.9604644775390625e-8f; // 2^-24
    const float radius = approximateSquareRoot (-2.0f * approximateLog (u));

    // The angle 2 pi x angleBits / 2^32, as a quadrant and a residual in [-pi/4, pi/4): the
    // reduction is exact because the angle is an integer fraction of the turn.
    const std::uint32_t quadrant = ((angleBits + 0x20000000u) >> 30) & 3u;
    const auto residual = static_cast<std::int32_t> (angleBits - (quadrant << 30));
    constexpr float radiansPerStep = 1.4629180792671596e-9f; // 2 pi / 2^32
    float sine = 0.0f;
    float cosine = 0.0f;
    sinCosOfReducedAngle (static_cast<float> (residual) * radiansPerStep, sine, cosine);
    turnByQuadrants (static_cast<std::int32_t> (quadrant), sine, cosine);
    first = radius * cosine;
    second = radius * sine;
}

} // namespace kelm::platform
