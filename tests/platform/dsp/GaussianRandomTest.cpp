#include "platform/dsp/GaussianRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

std::vector<float> draw (GaussianRandom& generator, int count)
{
    std::vector<float> values (static_cast<std::size_t> (count));
    EXPECT_EQ (generator.fill (values.data(), count), VectorStatus::ok);
    return values;
}

std::vector<float> drawSeeded (float mean, float deviation, unsigned int seed, int count)
{
    GaussianRandom generator;
    EXPECT_EQ (generator.initialise (mean, deviation, seed), VectorStatus::ok);
    return draw (generator, count);
}

TEST (GaussianRandomTest, TheSameSeedGivesTheSameSequence)
{
    EXPECT_EQ (drawSeeded (0.0f, 1.0f, 12345u, 1000), drawSeeded (0.0f, 1.0f, 12345u, 1000));
    EXPECT_NE (drawSeeded (0.0f, 1.0f, 12345u, 1000), drawSeeded (0.0f, 1.0f, 12346u, 1000));
    EXPECT_NE (drawSeeded (0.0f, 1.0f, 0u, 16), std::vector<float> (16, 0.0f));
}

TEST (GaussianRandomTest, FillingInPiecesContinuesTheSequence)
{
    const auto whole = drawSeeded (0.0f, 1.0f, 7u, 101);

    GaussianRandom generator;
    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 7u), VectorStatus::ok);
    std::vector<float> pieces;
    for (const int count : { 1, 3, 50, 47 }) // odd counts split the method's pairs
        for (const float value : draw (generator, count))
            pieces.push_back (value);
    EXPECT_EQ (pieces, whole);

    // A copy continues from the same position; initialising again restarts.
    GaussianRandom copy = generator;
    EXPECT_EQ (draw (copy, 9), draw (generator, 9));
    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 7u), VectorStatus::ok);
    EXPECT_EQ (draw (generator, 101), whole);
}

TEST (GaussianRandomTest, MomentsAndSpreadMatchTheNormalDistribution)
{
    constexpr int count = 400'000;
    constexpr double mean = 0.5;
    constexpr double deviation = 2.0;
    const auto values = drawSeeded (static_cast<float> (mean), static_cast<float> (deviation), 99u, count);

    double sum = 0.0;
    double sumOfSquares = 0.0;
    int withinOneDeviation = 0;
    for (const float value : values)
    {
        sum += value;
        sumOfSquares += static_cast<double> (value) * value;
        withinOneDeviation += std::abs (value - mean) < deviation ? 1 : 0;
    }
    const double measuredMean = sum / count;
    const double measuredDeviation = std::sqrt (sumOfSquares / count - measuredMean * measuredMean);
    EXPECT_NEAR (measuredMean, mean, 0.02);
    EXPECT_NEAR (measuredDeviation, deviation, 0.02);
    EXPECT_NEAR (static_cast<double> (withinOneDeviation) / count, 0.6827, 0.005);
}

TEST (GaussianRandomTest, ZeroDeviationGivesTheMean)
{
    EXPECT_EQ (drawSeeded (-3.0f, 0.0f, 1u, 10), std::vector<float> (10, -3.0f));
}

TEST (GaussianRandomTest, MisuseFails)
{
    GaussianRandom generator;
    std::vector<float> values (4, 9.0f);
    EXPECT_EQ (generator.fill (values.data(), 4), VectorStatus::notInitialisedError);
    EXPECT_EQ (generator.initialise (0.0f, -1.0f, 1u), VectorStatus::badArgumentError);
    EXPECT_EQ (generator.initialise (std::nanf (""), 1.0f, 1u), VectorStatus::badArgumentError);
    EXPECT_FALSE (generator.isInitialised());
    EXPECT_EQ (values, std::vector<float> (4, 9.0f));

    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 1u), VectorStatus::ok);
    EXPECT_EQ (generator.fill (values.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (generator.fill (nullptr, 4), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
