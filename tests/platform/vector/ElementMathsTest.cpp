/*
 * Measures the worst error of the scalar approximations against the double precision standard
 * functions and holds it under a fixed bound. Logarithm and square root are judged by relative
 * error, sine, cosine and arctangent by absolute error because their results pass through zero.
 * Each sweep keeps only the worst value and tests it once at the end; special inputs such as zero,
 * infinity and the axes are then checked one by one.
 */
#include "platform/vector/ElementMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace kelm::platform
{
namespace
{

// The accuracy each function's comment states, checked against double precision over its range
// (geometric sweeps through every binade, plus the points where the reductions switch).

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST (ElementMathsTest, LogarithmIsWithinItsStatedRelativeError)
{
    double worst = 0.0;
    // Each step grows x by 0.07 percent, roughly 990 points per binade. The loop ends when the
    // product overflows to infinity.
    for (float x = std::numeric_limits<float>::min(); std::isfinite (x); x = std::nextafter (x * 1.0007f, infinity))
    {
        const double exact = std::log (static_cast<double> (x));
        // The logarithm is 0 at x = 1, where a relative error would divide by zero; that point is
        // checked exactly after the sweeps.
        if (exact != 0.0)
            worst = std::max (worst, std::abs (approximateLog (x) - exact) / std::abs (exact));
    }
    // Here nextafter alone moves x, so every float from 0.99f up to 1.01f is visited.
    for (float x = 0.99f; x < 1.01f; x = std::nextafter (x, 2.0f)) // where ln x approaches 0
        if (x != 1.0f)
            worst = std::max (worst, std::abs (approximateLog (x) - std::log (static_cast<double> (x)))
                                         / std::abs (std::log (static_cast<double> (x))));
    EXPECT_LT (worst, 1.0e-7);
    EXPECT_EQ (approximateLog (1.0f), 0.0f);
}

TEST (ElementMathsTest, SquareRootIsWithinItsStatedRelativeErrorFromSubnormalsToInfinity)
{
    double worst = 0.0;
    // At the smallest subnormals x * 1.0007f rounds back to x, so without nextafter the loop would
    // never advance.
    for (float x = std::numeric_limits<float>::denorm_min(); std::isfinite (x); x = std::nextafter (x * 1.0007f, infinity))
    {
        const double exact = std::sqrt (static_cast<double> (x));
        worst = std::max (worst, std::abs (approximateSquareRoot (x) - exact) / exact);
    }
    EXPECT_LT (worst, 2.5e-7);
    EXPECT_EQ (approximateSquareRoot (0.0f), 0.0f);
    EXPECT_EQ (approximateSquareRoot (infinity), infinity);
}

TEST (ElementMathsTest, SineAndCosineAreWithinTheirStatedErrorUpToTenThousandRadians)
{
    double worst = 0.0;
    // The step is fixed while x is within 1 of zero and proportional to its size beyond, about 7.3
    // radians at 1e4, which keeps the sweep short and dense near zero.
    for (float x = -1.0e4f; x <= 1.0e4f; x += 0.000731f * std::max (1.0f, std::abs (x)))
    {
        float sine = 0.0f;
        float cosine = 0.0f;
        approximateSinCos (x, sine, cosine);
        worst = std::max ({ worst, std::abs (sine - std::sin (static_cast<double> (x))),
                            std::abs (cosine - std::cos (static_cast<double> (x))) });
    }
    EXPECT_LT (worst, 1.0e-7);

    // Quarter turns land on the right axis with the right signs.
    const std::pair<float, std::pair<float, float>> axes[] = {
        { 0.0f, { 0.0f, 1.0f } },         { 1.5707964f, { 1.0f, 0.0f } }, { 3.1415927f, { 0.0f, -1.0f } },
        { -1.5707964f, { -1.0f, 0.0f } }, { 4.712389f, { -1.0f, 0.0f } },
    };
    // The angles are floats next to the true quarter turns: 3.1415927f exceeds pi by about 8.7e-8,
    // so its true sine is about -8.7e-8, not 0. The tolerance leaves room for that.
    for (const auto& [angle, expected] : axes)
    {
        float sine = 0.0f;
        float cosine = 0.0f;
        approximateSinCos (angle, sine, cosine);
        EXPECT_NEAR (sine, expected.first, 1.0e-7) << angle;
        EXPECT_NEAR (cosine, expected.second, 1.0e-7) << angle;
    }
}

TEST (ElementMathsTest, Atan2IsWithinItsStatedErrorInEveryQuadrantAndKeepsSignedZeros)
{
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double angle = -3.14159 + 6.28318 * i / 20000.0;
        // The angle should not depend on the radius. At 1e-30 the square of a coordinate would
        // vanish in float, so a method that squares its inputs would fail there.
        for (const double radius : { 1.0e-30, 1.0e-3, 1.0, 7.0e5 })
        {
            const auto y = static_cast<float> (radius * std::sin (angle));
            const auto x = static_cast<float> (radius * std::cos (angle));
            worst = std::max (worst,
                              std::abs (approximateAtan2 (y, x) - std::atan2 (static_cast<double> (y), static_cast<double> (x))));
        }
    }
    EXPECT_LT (worst, 3.0e-7);

    for (const float y : { 0.0f, -0.0f })
        for (const float x : { 0.0f, -0.0f, 1.0f, -1.0f })
        {
            const float angle = approximateAtan2 (y, x);
            EXPECT_EQ (angle, std::atan2 (y, x)) << y << ", " << x;
            // Equality does not tell -0 from 0, so the sign bit is compared too: for y = -0, x = 1
            // gives -0 and x = -1 gives -pi.
            EXPECT_EQ (std::signbit (angle), std::signbit (std::atan2 (y, x))) << y << ", " << x;
        }
}

} // namespace
} // namespace kelm::platform
