/*
 * Checks the conversions between complex values and their magnitudes and phases, first on
 * hand-picked points and then on long sweeps. References come from the standard library, in double
 * precision where the tolerance is tight. The kernels report through a VectorStatus, which is
 * asserted before the output is read, since a failed call would leave nothing meaningful to
 * compare.
 */
#include "platform/vector/ComplexVector.h"

#include "platform/maths/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

// The qualifier is needed: a plain pi in this initialiser would name the constant being declared.
constexpr auto pi = static_cast<float> (platform::pi);

TEST (ComplexVectorTest, MagnitudeAndPhaseCoverEveryQuadrant)
{
    // The signs of both parts matter for the phase: { -2, -2 } has the ratio 1, which a plain
    // arctangent would put at pi / 4, while the right answer is -3 pi / 4. The origin has phase 0
    // by the atan2 convention.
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
    // -2.0 lies between -pi and pi, so std::arg can give back the same number; a phase outside
    // that range would return shifted by whole turns.
    const std::vector<float> phases { 0, 0.5f * pi, -2.0f, 3.0f };
    std::vector<std::complex<float>> values (4);
    ASSERT_EQ (polarToCartesian (magnitudes.data(), phases.data(), values.data(), 4), VectorStatus::ok);

    EXPECT_NEAR (values[0].real(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (values[1].imag(), 2.0f, 1.0e-6f);
    EXPECT_NEAR (values[1].real(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (std::abs (values[2]), 0.5f, 1.0e-6f);
    EXPECT_NEAR (std::arg (values[2]), -2.0f, 1.0e-6f);
    // A magnitude of 0 must give exactly 0 although its phase is 3.0, hence no tolerance here.
    EXPECT_EQ (std::abs (values[3]), 0.0f);
}

TEST (ComplexVectorTest, ConversionsStayWithinTheirStatedErrorsEverywhere)
{
    // A spiral of points through every octant and over many magnitudes, with signed zeros and
    // values next to the axes; the kernels vectorise, so the count is not a multiple of the
    // vector width.
    std::vector<std::complex<float>> values {
        { 0.0f, 0.0f },      { -0.0f, 0.0f },     { 0.0f, -0.0f },   { -0.0f, -0.0f },
        { 1.0e-30f, -1.0f }, { -1.0f, 1.0e-30f }, { 1.0e-20f, 0.0f }
    }; // the last squares to a subnormal
    for (int i = 0; i < 4001; ++i)
    {
        // Over the loop the angle runs from -20 to 20 radians, a little over six turns, while the
        // radius grows from 1e-4 to 1e4.
        const double angle = 0.01 * i - 20.0;
        const double radius = std::pow (10.0, 0.002 * i - 4.0);
        values.emplace_back (static_cast<float> (radius * std::cos (angle)), static_cast<float> (radius * std::sin (angle)));
    }
    const int count = static_cast<int> (values.size());
    std::vector<float> magnitudes (values.size());
    std::vector<float> phases (values.size());
    ASSERT_EQ (magnitude (values.data(), magnitudes.data(), count), VectorStatus::ok);
    ASSERT_EQ (phase (values.data(), phases.data(), count), VectorStatus::ok);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The square root of the float sum of squares (that sum is the kernel's input; near the
        // bottom of the float range it has lost bits of its own).
        const float re = values[i].real();
        const float im = values[i].imag();
        const double exactMagnitude = std::sqrt (static_cast<double> (re * re + im * im));
        // The tolerance is relative, plus a tiny absolute part for a magnitude of 0. That part is
        // below the smallest float subnormal, about 1.4e-45, so a zero must still come out as
        // exactly zero.
        ASSERT_NEAR (magnitudes[i], exactMagnitude, 3.0e-7 * exactMagnitude + 1.0e-45) << values[i];
        ASSERT_NEAR (phases[i], std::atan2 (values[i].imag(), values[i].real()), 3.0e-7) << values[i];
        // The comparison above takes 0 and -0 as equal, so the sign is checked separately: { 0, -0
        // } has the phase -0, and { -0, -0 } has -pi.
        ASSERT_EQ (std::signbit (phases[i]), std::signbit (std::atan2 (values[i].imag(), values[i].real()))) << values[i];
    }

    // Phases far beyond one turn, as accumulated phase responses have them.
    std::vector<float> unitMagnitudes;
    std::vector<float> widePhases;
    for (int i = 0; i < 2001; ++i)
    {
        // The cubic term spreads the phases from -5000 at i = 0 to 5740 at i = 2000, densely in
        // the middle and in steps of about 15 radians at the ends.
        widePhases.push_back (static_cast<float> (0.5 * std::pow (i - 1000.0, 3.0) * 1.0e-5 + 0.37 * i));
        unitMagnitudes.push_back (2.0f);
    }
    std::vector<std::complex<float>> cartesian (widePhases.size());
    ASSERT_EQ (polarToCartesian (unitMagnitudes.data(), widePhases.data(), cartesian.data(), static_cast<int> (widePhases.size())),
               VectorStatus::ok);
    for (std::size_t i = 0; i < widePhases.size(); ++i)
    {
        // The reference widens the phase already rounded to float, so that rounding is not charged
        // to the kernel. The tolerance of 1e-7 is doubled because the magnitude is 2.
        ASSERT_NEAR (cartesian[i].real(), 2.0 * std::cos (static_cast<double> (widePhases[i])), 2.0 * 1.0e-7) << widePhases[i];
        ASSERT_NEAR (cartesian[i].imag(), 2.0 * std::sin (static_cast<double> (widePhases[i])), 2.0 * 1.0e-7) << widePhases[i];
    }
}

TEST (ComplexVectorTest, BadArgumentsFail)
{
    std::vector<std::complex<float>> values (2);
    std::vector<float> reals (2);
    // Each call has a single bad argument, so the expected status does not depend on which check
    // runs first.
    EXPECT_EQ (magnitude (values.data(), reals.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (phase (nullptr, reals.data(), 2), VectorStatus::nullPointerError);
    EXPECT_EQ (polarToCartesian (reals.data(), nullptr, values.data(), 2), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
