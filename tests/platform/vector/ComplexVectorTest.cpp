#include "platform/vector/ComplexVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

constexpr float pi = 3.14159265358979f;

TEST (ComplexVectorTest, MagnitudeAndPhaseCoverEveryQuadrant)
{
    const std::vector<std::complex<float>> values { { 3, 4 }, { -1, 1 }, { -2, -2 }, { 0, -5 }, { 0, 0 } };
    std::vector<float> magnitudes (values.size());
    std::vector<float> phases (values.size());
    ASSERT_EQ (magnitude (values.data(), magnitudes.data(), 5), VectorStatus::ok);
    ASSERT_EQ (phase (values.data(), phases.data(), 5), VectorStatus::ok);

    const float expectedMagnitudes[] = { 5, std::sqrt (2.0f), std::sqrt (8.0f), 5, 0 };
    const float expectedPhases[] = { std::atan2 (4.0f, 3.0f), 0.75f * pi, -0.75f * pi, -0.5f * pi, 0 };
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_NEAR (magnitudes[i], expectedMagnitudes[i], 1.0e-6f) << i;
        EXPECT_NEAR (phases[i], expectedPhases[i], 1.0e-6f) << i;
    }
}

TEST (ComplexVectorTest, PolarToCartesianInvertsMagnitudeAndPhase)
{
    const std::vector<float> magnitudes { 1, 2, 0.5f, 0 };
    const std::vector<float> phases { 0, 0.5f * pi, -2.0f, 3.0f };
    std::vector<std::complex<float>> values (4);
    ASSERT_EQ (polarToCartesian (magnitudes.data(), phases.data(), values.data(), 4), VectorStatus::ok);

    EXPECT_NEAR (values[0].real(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (values[1].imag(), 2.0f, 1.0e-6f);
    EXPECT_NEAR (values[1].real(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (std::abs (values[2]), 0.5f, 1.0e-6f);
    EXPECT_NEAR (std::arg (values[2]), -2.0f, 1.0e-6f);
    EXPECT_EQ (std::abs (values[3]), 0.0f);
}

TEST (ComplexVectorTest, BadArgumentsFail)
{
    std::vector<std::complex<float>> values (2);
    std::vector<float> reals (2);
    EXPECT_EQ (magnitude (values.data(), reals.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (phase (nullptr, reals.data(), 2), VectorStatus::nullPointerError);
    EXPECT_EQ (polarToCartesian (reals.data(), nullptr, values.data(), 2), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
