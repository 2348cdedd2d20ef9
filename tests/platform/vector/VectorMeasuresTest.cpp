/*
 * Checks minimum, maximum, the L2 norm and the dot products on short waves, along with their
 * answers to bad arguments. The functions return a status and write their value through the last
 * argument, so the tests look at both. Most lengths sit around multiples of eight, and the
 * expected sums are accumulated in double.
 */
#include "platform/vector/VectorMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

// Values stay within -0.5 to 0.5, so a planted 5 or -5 is sure to be the extreme.
std::vector<float> makeWave (int count)
{
    std::vector<float> values (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)] = std::sin (0.37f * static_cast<float> (i)) * 0.5f;
    return values;
}

// Lengths around the kernels' groups of eight partial results, so that the extreme lands in the
// grouped part and in the tail.
const int lengths[] = { 1, 2, 7, 8, 9, 15, 16, 17, 63, 100 };

TEST (VectorMeasuresTest, ExtremesAreFoundWhereverTheyLie)
{
    // Tries about five positions in long runs and each position in short ones. Length 100 steps by
    // 20 through 0, 20, 40, 60 and 80; length 9 steps by 1.
    for (const int length : lengths)
        for (int position = 0; position < length; position += std::max (1, length / 5))
        {
            auto values = makeWave (length);
            values[static_cast<std::size_t> (position)] = 5.0f;
            float largest = 0.0f;
            EXPECT_EQ (maximum (values.data(), length, largest), VectorStatus::ok);
            EXPECT_EQ (largest, 5.0f) << length << " " << position;

            // Overwrites the planted 5 at the same place, so the wave holds one outlier at a time.
            values[static_cast<std::size_t> (position)] = -5.0f;
            float smallest = 0.0f;
            EXPECT_EQ (minimum (values.data(), length, smallest), VectorStatus::ok);
            EXPECT_EQ (smallest, -5.0f) << length << " " << position;
        }
}

// With all values negative, a search that started from 0 would return 0, and one by magnitude
// would pick -9.
TEST (VectorMeasuresTest, MaximumIsSignedNotTheMagnitude)
{
    const std::vector<float> values { -9, -2, -3 };
    float largest = 0.0f;
    EXPECT_EQ (maximum (values.data(), 3, largest), VectorStatus::ok);
    EXPECT_EQ (largest, -2.0f);
}

TEST (VectorMeasuresTest, NormAndDotProductsMatchASumInDouble)
{
    for (const int length : lengths)
    {
        const auto a = makeWave (length);
        // Begins with the same values as a, so both expected sums come out equal; the three extra
        // values lie past the length passed on. For length 2 the values are 0 and about 0.181,
        // giving a sum of about 0.0327 and a norm of about 0.181.
        const auto b = makeWave (length + 3);
        double expectedDot = 0.0;
        double expectedSquares = 0.0;
        // Widening float to double is exact, so the double overload and the reference sum work on
        // the same numbers and can be held to 1e-12.
        std::vector<double> aDouble (a.begin(), a.end());
        std::vector<double> bDouble (b.begin(), b.end());
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            expectedDot += aDouble[i] * bDouble[i];
            expectedSquares += aDouble[i] * aDouble[i];
        }

        float norm = 0.0f;
        EXPECT_EQ (normL2 (a.data(), length, norm), VectorStatus::ok);
        EXPECT_NEAR (norm, std::sqrt (expectedSquares), 1.0e-6) << length;

        float dot = 0.0f;
        EXPECT_EQ (dotProduct (a.data(), b.data(), length, dot), VectorStatus::ok);
        EXPECT_NEAR (dot, expectedDot, 1.0e-5) << length;

        double dotDouble = 0.0;
        EXPECT_EQ (dotProduct (aDouble.data(), bDouble.data(), length, dotDouble), VectorStatus::ok);
        EXPECT_NEAR (dotDouble, expectedDot, 1.0e-12) << length;
    }
}

TEST (VectorMeasuresTest, EmptyRangesAndNullPointersFailAndLeaveTheResult)
{
    const std::vector<float> values { 1, 2 };
    float result = 42.0f;
    EXPECT_EQ (minimum (values.data(), 0, result), VectorStatus::sizeError);
    EXPECT_EQ (maximum (values.data(), -1, result), VectorStatus::sizeError);
    EXPECT_EQ (normL2 (values.data(), 0, result), VectorStatus::sizeError);
    EXPECT_EQ (dotProduct (values.data(), values.data(), 0, result), VectorStatus::sizeError);
    EXPECT_EQ (maximum (nullptr, 2, result), VectorStatus::nullPointerError);
    EXPECT_EQ (dotProduct (values.data(), nullptr, 2, result), VectorStatus::nullPointerError);
    // One check covers the six failing calls above, since they share result and a write by one of
    // them would replace the 42.
    EXPECT_EQ (result, 42.0f);

    // No samples is a size error even without storage: the size is tested first.
    EXPECT_EQ (maximum (nullptr, 0, result), VectorStatus::sizeError);
}

} // namespace
} // namespace kelm::platform
