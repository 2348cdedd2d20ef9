#pragma once

#include "platform/maths/MathConstants.h"

#include <cstdint>
#include <cstring>

namespace kelm::platform
{

// Elementary functions of one float for the inner loops of the vector kernels. The maths
// library's functions are called one element at a time (and std::sqrt carries an errno test),
// which keeps a loop from vectorising; these are branch-free float and integer arithmetic, so a
// loop over them compiles to vector instructions. Compiled for the x86-64-v2 baseline they round
// alike on every processor; in a loop built for AVX2 and FMA (VectorKernels.h) the compiler
// fuses their multiply-adds, which moves results by float rounding, well inside the accuracy
// below.
//
// Accuracy, measured against double precision over the stated ranges:
//   approximateLog          positive normal x: 7.6e-8 relative
//   approximateSquareRoot   any x >= 0, subnormals included: 2.1e-7 relative; infinity gives
//                           infinity
//   approximateSinCos       |x| <= 1e4: 9.2e-8 absolute; beyond that the error grows with |x|
//                           (a float near 1e4 is itself only known to 5e-4)
//   approximateAtan2        2.8e-7 radians in every quadrant; signed zeros as std::atan2

inline float floatFromBits (std::int32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline std::int32_t bitsOfFloat (float value) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** ifSet where mask is all ones, ifClear where it is 0: a select that vectorises. */
inline float blendFloats (std::int32_t mask, float ifSet, float ifClear) noexcept
{
    return floatFromBits ((bitsOfFloat (ifSet) & mask) | (bitsOfFloat (ifClear) & ~mask));
}

/** All ones when condition holds, else 0. */
inline std::int32_t maskOf (bool condition) noexcept
{
    return -static_cast<std::int32_t> (condition);
}

/** x with its sign bit replaced by signBits' (0 or 0x80000000). */
inline float withSign (float x, std::int32_t signBits) noexcept
{
    return floatFromBits ((bitsOfFloat (x) & 0x7fffffff) | signBits);
}

/** The sign bit of x alone (0 or 0x80000000), also for -0. */
inline std::int32_t signBitsOf (float x) noexcept
{
    return bitsOfFloat (x) & static_cast<std::int32_t> (0x80000000u);
}

//==============================================================================
/** The natural logarithm of a positive normal float. The exponent and a mantissa in
    [sqrt(1/2), sqrt(2)) come from the bits; the mantissa's logarithm is Cephes' polynomial. */
inline float approximateLog (float x) noexcept
{
    constexpr std::int32_t sqrtHalfBits = 0x3f3504f3;
    const std::int32_t bits = bitsOfFloat (x);
    const std::int32_t exponentBits = (bits - sqrtHalfBits) & static_cast<std::int32_t> (0xff800000u);
    const auto exponent = static_cast<float> (exponentBits >> 23);
    const float m = floatFromBits (bits - exponentBits) - 1.0f; // in [-0.29, 0.41)

    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    // ln 2 in two parts, so that exponent x ln 2 adds no rounding of its own.
    y = y - 2.12194440e-4f * exponent;
    y = y - 0.5f * z;
    return m + y + 0.693359375f * exponent;
}

/** The square root of x >= 0: the reciprocal square root from the bit-level first guess
    (within 3.5 %), refined by three Newton steps (1.8e-3, 5e-6, then float rounding), times x.
    Subnormal x are scaled into the normal range first; 0 gives 0 and infinity infinity. */
inline float approximateSquareRoot (float x) noexcept
{
    constexpr float smallestNormal = 1.17549435e-38f;
    const std::int32_t subnormal = maskOf (x < smallestNormal);
    const float scaled = blendFloats (subnormal, x * 18446744073709551616.0f, x); // x 2^64

    float r = floatFromBits (0x5f3759df - (bitsOfFloat (scaled) >> 1));
    const float half = 0.5f * scaled;
    r = r * (1.5f - half * r * r);
    r = r * (1.5f - half * r * r);
    r = r * (1.5f - half * r * r);
    const float root = scaled * r * blendFloats (subnormal, 2.3283064365386963e-10f, 1.0f); // x 2^-32

    constexpr float largest = 3.40282347e+38f;
    return blendFloats (maskOf (x > largest), x, root);
}

/** Sine and cosine of x in [-pi/4, pi/4] (Cephes' polynomials). */
inline void sinCosOfReducedAngle (float x, float& sine, float& cosine) noexcept
{
    const float z = x * x;
    float s = -1.9515295891e-4f;
    s = s * z + 8.3321608736e-3f;
    s = s * z - 1.6666654611e-1f;
    sine = x + x * z * s;

    float c = 2.443315711809948e-5f;
    c = c * z - 1.388731625493765e-3f;
    c = c * z + 4.166664568298827e-2f;
    cosine = 1.0f - 0.5f * z + z * z * c;
}

/** (cosine, sine) of a reduced angle turned by quadrant x 90 degrees (only the low two bits of
    quadrant count). */
inline void turnByQuadrants (std::int32_t quadrant, float& sine, float& cosine) noexcept
{
    // Odd quadrants swap the two; the signs follow the quadrant.
    const std::int32_t swap = maskOf ((quadrant & 1) != 0);
    const float s = blendFloats (swap, cosine, sine);
    const float c = blendFloats (swap, sine, cosine);
    const auto signOf = [] (std::int32_t bit) { return static_cast<std::int32_t> (static_cast<std::uint32_t> (bit & 2) << 30); };
    sine = floatFromBits (bitsOfFloat (s) ^ signOf (quadrant));
    cosine = floatFromBits (bitsOfFloat (c) ^ signOf (quadrant + 1));
}

/** Sine and cosine of x radians. The angle is reduced by the nearest multiple of pi/2, which is
    subtracted in three parts (Cody and Waite) so that the reduction is exact for |x| up to
    about 1e5. */
inline void approximateSinCos (float x, float& sine, float& cosine) noexcept
{
    constexpr float twoOverPi = 0.636619772367581343f;
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const float k = (x * twoOverPi + roundingShift) - roundingShift;
    const float reduced = ((x - k * 1.5703125f) - k * 4.837512969970703125e-4f) - k * 7.54978995489188216e-8f;
    sinCosOfReducedAngle (reduced, sine, cosine);
    turnByQuadrants (static_cast<std::int32_t> (k), sine, cosine);
}

/** atan2 (y, x) in [-pi, pi]: the angle of the smaller over the larger magnitude (Cephes'
    arctangent, reduced to [0, tan (pi/8)]), then placed in its octant. atan2 (0, 0) is 0 with
    the signs std::atan2 gives it. */
inline float approximateAtan2 (float y, float x) noexcept
{
    constexpr auto pi = static_cast<float> (platform::pi);
    constexpr float halfPi = pi / 2.0f;
    constexpr float quarterPi = pi / 4.0f;

    const float ax = floatFromBits (bitsOfFloat (x) & 0x7fffffff);
    const float ay = floatFromBits (bitsOfFloat (y) & 0x7fffffff);
    const std::int32_t steep = maskOf (ay > ax);
    const float larger = blendFloats (steep, ay, ax);
    const float smaller = blendFloats (steep, ax, ay);
    const float ratio = blendFloats (maskOf (larger > 0.0f), smaller / larger, 0.0f); // in [0, 1]

    const std::int32_t upper = maskOf (ratio > 0.414213562373095f);
    const float t = blendFloats (upper, (ratio - 1.0f) / (ratio + 1.0f), ratio);
    const float z = t * t;
    float p = 8.05374449538e-2f;
    p = p * z - 1.38776856032e-1f;
    p = p * z + 1.99777106478e-1f;
    p = p * z - 3.33329491539e-1f;
    float angle = blendFloats (upper, quarterPi, 0.0f) + (t + t * z * p);

    angle = blendFloats (steep, halfPi - angle, angle);
    angle = blendFloats (maskOf (signBitsOf (x) != 0), pi - angle, angle);
    return withSign (angle, signBitsOf (y));
}

} // namespace kelm::platform
