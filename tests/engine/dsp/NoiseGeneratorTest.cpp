/*
 * Checks seeded Gaussian noise made of several rows that share a set correlation. Each generator
 * is set up with row count, deviation, correlation and seed, and then draws blocks whose sequence
 * runs on until the next set-up. Repeatability is tested by exact equality of rows, while
 * deviation and correlation are estimated from long runs with the three helpers at the top, so
 * their tolerances depend on the run length.
 */
#include "engine/dsp/NoiseGenerator.h"

#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

// Checked at compile time: making the class copyable stops this file from building.
static_assert (! std::is_copy_constructible_v<NoiseGenerator> && ! std::is_copy_assignable_v<NoiseGenerator>);

double mean (const float* row, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += row[i];
    return sum / count;
}

// Takes the mean in a first pass and the squared distances from it in a second, dividing by the
// count and not by count - 1. The count must be above zero.
double deviation (const float* row, int count)
{
    const double m = mean (row, count);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (row[i] - m) * (row[i] - m);
    return std::sqrt (sum / count);
}

// Both means are removed and the result is scaled by both spreads, so neither an offset nor the
// level of a row affects it. A constant row would give zero divided by zero.
double correlation (const float* x, const float* y, int count)
{
    const double mx = mean (x, count);
    const double my = mean (y, count);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt (sxx * syy);
}

//==============================================================================
TEST (NoiseGeneratorTest, TheSameSeedGivesTheSameNoiseAndAnotherSeedOtherNoise)
{
    NoiseGenerator first, second, third;
    first.setGaussian (3, 0.5f, 0.3f, 1234u);
    second.setGaussian (3, 0.5f, 0.3f, 1234u);
    // Only the seed differs, and only by one; even neighbouring seeds must change every row.
    third.setGaussian (3, 0.5f, 0.3f, 1235u);

    const Signal32 a = first.generate (500);
    const Signal32 b = second.generate (500);
    const Signal32 c = third.generate (500);
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_EQ (rowOf (a, channel), rowOf (b, channel)) << channel;
        EXPECT_NE (rowOf (a, channel), rowOf (c, channel)) << channel;
    }
}

TEST (NoiseGeneratorTest, SettingUpAgainRestartsTheSequence)
{
    NoiseGenerator generator;
    generator.setGaussian (2, 1.0f, 0.0f, 7u);
    const Signal32 first = generator.generate (300);
    const Signal32 next = generator.generate (300);
    EXPECT_NE (rowOf (first, 0), rowOf (next, 0)); // the sequence runs on between calls

    // The same arguments again must return to the start of the sequence, not carry on after the
    // 600 samples drawn so far.
    generator.setGaussian (2, 1.0f, 0.0f, 7u);
    const Signal32 again = generator.generate (300);
    EXPECT_EQ (rowOf (first, 0), rowOf (again, 0));
    EXPECT_EQ (rowOf (first, 1), rowOf (again, 1));
}

TEST (NoiseGeneratorTest, EveryRowHasMeanZeroAndTheSetDeviation)
{
    constexpr int length = 200000;
    NoiseGenerator generator;
    generator.setGaussian (3, 0.25f, 0.6f, 99u);
    const Signal32 noise = generator.generate (length);
    ASSERT_EQ (noise.getNumChannels(), 3);
    ASSERT_EQ (noise.getNumSamples(), length);
    for (int channel = 0; channel < 3; ++channel)
    {
        // Standard error of the mean: 0.25 / sqrt(200000), about 0.0006.
        EXPECT_NEAR (mean (noise.getReadPointer (channel), length), 0.0, 0.003) << channel;
        // The standard error of the deviation is about 0.25 / sqrt (400000) = 0.0004, so the
        // allowed 0.00375 is some nine times the random scatter.
        EXPECT_NEAR (deviation (noise.getReadPointer (channel), length), 0.25, 0.25 * 0.015) << channel;
    }
}

//==============================================================================
struct CorrelationCase
{
    int numChannels;
    float correlation;
};

// The fixture holds no state; it only hands the test one CorrelationCase per run.
class NoiseCorrelationTest : public ::testing::TestWithParam<CorrelationCase>
{
};

TEST_P (NoiseCorrelationTest, EveryPairOfRowsCorrelatesAtTheSetCorrelation)
{
    // Row 0 included: it must share the same fraction with every other row as they share with
    // each other.
    constexpr int length = 100000;
    const auto [numChannels, rho] = GetParam();
    NoiseGenerator generator;
    generator.setGaussian (numChannels, 1.0f, rho, 2024u);
    const Signal32 noise = generator.generate (length);

    for (int i = 0; i < numChannels; ++i)
    {
        EXPECT_NEAR (deviation (noise.getReadPointer (i), length), 1.0, 0.02) << "row " << i;
        // Starting at i + 1 visits each pair once and skips a row against itself: four rows give
        // six pairs. For unrelated rows the scatter is about 1 / sqrt (100000) = 0.003, well
        // inside 0.02.
        for (int j = i + 1; j < numChannels; ++j)
            EXPECT_NEAR (correlation (noise.getReadPointer (i), noise.getReadPointer (j), length), rho, 0.02)
                << "rows " << i << " and " << j;
    }
}

// Cases with three or four rows also compare pairs that leave out row 0; with two rows there is
// only the pair (0, 1).
INSTANTIATE_TEST_SUITE_P (Correlations, NoiseCorrelationTest,
                          ::testing::Values (CorrelationCase { 2, 0.0f }, CorrelationCase { 2, 0.5f }, CorrelationCase { 3, 0.25f },
                                             CorrelationCase { 4, 0.8f }, CorrelationCase { 3, 0.95f }));

TEST (NoiseGeneratorTest, CorrelationOneGivesIdenticalRows)
{
    NoiseGenerator generator;
    generator.setGaussian (3, 1.0f, 1.0f, 5u);
    const Signal32 noise = generator.generate (256);
    // Exact equality, since at correlation 1 no part of a row may be its own.
    EXPECT_EQ (rowOf (noise, 1), rowOf (noise, 0));
    EXPECT_EQ (rowOf (noise, 2), rowOf (noise, 0));
}

TEST (NoiseGeneratorTest, CorrelationOutsideZeroToOneIsClampedInsteadOfMakingNaN)
{
    NoiseGenerator above, below;
    above.setGaussian (2, 1.0f, 1.5f, 5u);
    below.setGaussian (2, 1.0f, -0.5f, 5u);
    // The getter reports the clamped value, not the one passed in: 1.5 becomes 1 and -0.5 becomes
    // 0.
    EXPECT_EQ (above.getCorrelation(), 1.0f);
    EXPECT_EQ (below.getCorrelation(), 0.0f);

    const Signal32 noise = below.generate (1000);
    for (int channel = 0; channel < 2; ++channel)
        for (const float sample : rowOf (noise, channel))
            ASSERT_TRUE (std::isfinite (sample));
}

TEST (NoiseGeneratorTest, FillWritesOnlyTheGeneratorsRows)
{
    NoiseGenerator generator;
    generator.setGaussian (2, 1.0f, 0.0f, 3u);
    // One row more than the generator has, preset to 7, so a write past its two rows would be
    // visible in row 2.
    Signal32 output (3, 64, 7.0f);
    generator.fill (output);
    EXPECT_NE (rowOf (output, 0), std::vector<float> (64, 7.0f));
    EXPECT_NE (rowOf (output, 1), std::vector<float> (64, 7.0f));
    EXPECT_EQ (rowOf (output, 2), std::vector<float> (64, 7.0f));
}

TEST (NoiseGeneratorTest, ANegativeDeviationIsRejectedAndTheGeneratorKeepsItsSetUp)
{
    NoiseGenerator generator;
    generator.setGaussian (2, 1.0f, 0.0f, 3u);
    // The rejected call also asks for four rows, so the count of 2 read afterwards shows that the
    // row count was not changed before the throw.
    EXPECT_THROW (generator.setGaussian (4, -1.0f, 0.0f, 3u), std::runtime_error);
    EXPECT_EQ (generator.getNumChannels(), 2);
}

} // namespace
} // namespace kelm::audio
