/*
 * Checks a seeded generator of normally distributed floats for repeatability, for independence
 * from how a sequence is cut into fills, for its statistical shape and for its exact bits. Two
 * helpers carry the tests: drawSeeded() starts a new generator for each call and so returns the
 * beginning of a sequence, while draw() advances the generator it is given. Successive draw()
 * calls on one object therefore test the state kept between fills. A generator must be initialised
 * before it is filled from, and misuse comes back as a VectorStatus.
 */
#include "platform/dsp/GaussianRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace kelm::platform
{
namespace
{

// Moves the caller's generator on by count values. The count must be above zero, since fill()
// answers 0 with sizeError and the check here would fail.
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
    // A seed of 0 must work like the others and not lock the generator into a run of zeros.
    EXPECT_NE (drawSeeded (0.0f, 1.0f, 0u, 16), std::vector<float> (16, 0.0f));
}

TEST (GaussianRandomTest, FillingInPiecesContinuesTheSequence)
{
    const auto whole = drawSeeded (0.0f, 1.0f, 7u, 101);

    GaussianRandom generator;
    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 7u), VectorStatus::ok);
    // The four counts add up to 101. After the first fill of one value, the second half of its
    // pair must be kept and come out first in the next fill.
    std::vector<float> pieces;
    for (const int count : { 1, 3, 50, 47 }) // odd counts split the method's pairs
        for (const float value : draw (generator, count))
            pieces.push_back (value);
    EXPECT_EQ (pieces, whole);

    // A copy continues from the same position; initialising again restarts.
    GaussianRandom copy = generator;
    // After 101 values half a pair is pending, so the copy has to take that over as well as the
    // position.
    EXPECT_EQ (draw (copy, 9), draw (generator, 9));
    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 7u), VectorStatus::ok);
    EXPECT_EQ (draw (generator, 101), whole);
}

// The seed is fixed, so the outcome does not vary between runs. The limits leave ample room for
// sampling error: with 400,000 values the mean has a standard error of 2 / sqrt (400000), about
// 0.003, against the 0.02 allowed.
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
    // Variance as the mean of the squares less the square of the mean, here about 4.25 - 0.25 = 4.
    // The sums are kept in double because a float total would lose the small terms.
    const double measuredDeviation = std::sqrt (sumOfSquares / count - measuredMean * measuredMean);
    EXPECT_NEAR (measuredMean, mean, 0.02);
    EXPECT_NEAR (measuredDeviation, deviation, 0.02);
    EXPECT_NEAR (static_cast<double> (withinOneDeviation) / count, 0.6827, 0.005);

    // The shares within 2, 3 and 4 deviations, and beyond 4, test the logarithm and the square
    // root that shape the tails.
    const std::pair<double, double> shares[] = { { 2.0, 0.954500 }, { 3.0, 0.997300 }, { 4.0, 0.999937 } };
    for (const auto& [deviations, expected] : shares)
    {
        int within = 0;
        for (const float value : values)
            within += std::abs (value - mean) < deviations * deviation ? 1 : 0;
        // Allows four standard errors of a share. Beyond 4 deviations about 25 of the 400,000
        // values are expected, and the limit of 0.00005 lets that vary by about 20.
        EXPECT_NEAR (static_cast<double> (within) / count, expected, 4.0 * std::sqrt (expected * (1.0 - expected) / count))
            << deviations << " deviations";
    }
}

TEST (GaussianRandomTest, TheSequenceIsFixedBitForBit)
{
    // The numbers are computed without the maths library, so these hold on every platform and
    // compiler (built, like the project, without fused multiply-add). Positions 63 and 64 lie
    // either side of a batch boundary; the fill is split to cross it in pieces.
    GaussianRandom generator;
    ASSERT_EQ (generator.initialise (0.25f, 2.0f, 4242u), VectorStatus::ok);
    // Values 0 to 16 come from this fill and 17 to 199 from the next, which makes 199 the last
    // position that can be listed below.
    auto values = draw (generator, 17);
    for (const float value : draw (generator, 183))
        values.push_back (value);

    // Hexadecimal literals state the bits exactly, and EXPECT_EQ allows no rounding. A change to
    // the order of the arithmetic can break these while the statistical test still passes.
    const std::pair<int, float> expected[] = {
        { 0, 0x1.299748p-1f },  { 1, 0x1.16d9b8p+1f },  { 31, -0x1.63a0d4p-2f }, { 32, -0x1.c224ccp-1f },
        { 63, -0x1.6207dp+2f }, { 64, 0x1.6a1098p+1f }, { 127, 0x1.8992fp+0f },  { 199, 0x1.4975acp-1f },
    };
    for (const auto& [position, value] : expected)
        EXPECT_EQ (values[static_cast<std::size_t> (position)], value) << "position " << position;
}

// Zero is a valid deviation, unlike a negative one, and must give the mean exactly.
TEST (GaussianRandomTest, ZeroDeviationGivesTheMean)
{
    EXPECT_EQ (drawSeeded (-3.0f, 0.0f, 1u, 10), std::vector<float> (10, -3.0f));
}

TEST (GaussianRandomTest, MisuseFails)
{
    GaussianRandom generator;
    // The 9s show whether a refused fill wrote anything.
    std::vector<float> values (4, 9.0f);
    EXPECT_EQ (generator.fill (values.data(), 4), VectorStatus::notInitialisedError);
    EXPECT_EQ (generator.initialise (0.0f, -1.0f, 1u), VectorStatus::badArgumentError);
    EXPECT_EQ (generator.initialise (std::nanf (""), 1.0f, 1u), VectorStatus::badArgumentError);
    EXPECT_FALSE (generator.isInitialised());
    EXPECT_EQ (values, std::vector<float> (4, 9.0f));

    // Initialised first, so that the errors below can only come from the arguments.
    ASSERT_EQ (generator.initialise (0.0f, 1.0f, 1u), VectorStatus::ok);
    EXPECT_EQ (generator.fill (values.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (generator.fill (nullptr, 4), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
