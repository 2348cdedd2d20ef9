/*
 * Pins down the numeric helpers for decibels, decay, powers of two, phase wrapping and rounding,
 * mostly with tables of inputs and expected results. The tables concentrate on the edges where
 * such helpers tend to differ: zero and negative input, ties, the largest int, and values beyond
 * the result type. Exact comparisons are used where the precision or the integer result matters,
 * tolerances elsewhere.
 */
#include "framework/util/MathHelpers.h"

#include "platform/maths/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kelm
{
namespace
{

constexpr auto pi = static_cast<float> (platform::pi);

TEST (MathHelpersTest, DecibelsToGain)
{
    EXPECT_FLOAT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_NEAR (decibelsToGain (-6.0f), 0.501187f, 1e-6f);
    EXPECT_FLOAT_EQ (decibelsToGain (20.0f), 10.0f);
    EXPECT_FLOAT_EQ (decibelsToGain (-60.0f), 0.001f);
}

TEST (MathHelpersTest, DecibelConversionsKeepTheArgumentsPrecision)
{
    // The float forms are what the engine's float paths were tuned with; the double forms must
    // not round through float.
    EXPECT_EQ (decibelsToGain (-6.0f), std::pow (10.0f, -6.0f / 20.0f));
    // Exact equality is what detects a detour through float: that would leave an error of roughly
    // 1e-8, which a loose tolerance could hide.
    EXPECT_EQ (decibelsToGain (-6.0), std::pow (10.0, -6.0 / 20.0));
    EXPECT_EQ (gainToDecibels (0.3f), 20.0f * std::log10 (0.3f));
    EXPECT_EQ (gainToDecibels (0.3), 20.0 * std::log10 (0.3));
    EXPECT_NEAR (decibelsToGain (gainToDecibels (0.123456789)), 0.123456789, 1e-15);
    EXPECT_NEAR (decayGain (2.0, 1.0), std::pow (1000.0, -0.5), 1e-16);
}

TEST (MathHelpersTest, GainToDecibelsFollowsFloatingPointRules)
{
    EXPECT_FLOAT_EQ (gainToDecibels (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (gainToDecibels (0.001f), -60.0f);
    EXPECT_EQ (gainToDecibels (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (gainToDecibels (-1.0f)));
}

TEST (MathHelpersTest, DecayGainFallsSixtyDecibelsOverTheDecayTime)
{
    // The first argument is the decay time and the second the time elapsed, giving 1000^(-elapsed
    // / decay). One second into a 0.5 s decay is two decay times, so -120 dB or 1e-6.
    EXPECT_FLOAT_EQ (decayGain (2.0f, 2.0f), 0.001f);
    EXPECT_NEAR (decayGain (2.0f, 1.0f), 0.031623f, 1e-6f);
    EXPECT_FLOAT_EQ (decayGain (2.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (decayGain (0.5f, 1.0f), 1e-6f);
}

TEST (MathHelpersTest, NextPowerOfTwo)
{
    struct Case
    {
        int n;
        int expected;
    };
    // The result is the smallest power of two not below n, and 1 for zero or negative n. 2^30 is
    // the largest power an int holds, so it is the last size accepted.
    const Case cases[] = {
        { -5, 1 },
        { 0, 1 },
        { 1, 1 },
        { 2, 2 },
        { 3, 4 },
        { 1000, 1024 },
        { 1023, 1024 },
        { 1024, 1024 },
        { 1025, 2048 },
        { (1 << 29) + 1, 1 << 30 },
        { 1 << 30, 1 << 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nextPowerOfTwo (c.n), c.expected) << "n " << c.n;
}

TEST (MathHelpersTest, NextPowerOfTwoRefusesSizesThatDoNotFitAnInt)
{
    // 2^30 + 1 would need 2^31, one more than the largest int.
    EXPECT_THROW (nextPowerOfTwo ((1 << 30) + 1), std::out_of_range);
    EXPECT_THROW (nextPowerOfTwo (std::numeric_limits<int>::max()), std::out_of_range);
}

TEST (MathHelpersTest, NearestPowerOfTwoTakesTheLowerOneOnATie)
{
    struct Case
    {
        int n;
        int expected;
    };
    // 768 lies midway between 512 and 1024 and goes down, while 769 goes up. Zero stays 0 here,
    // whereas nextPowerOfTwo turns it into 1.
    const Case cases[] = {
        { 1000, 1024 }, { 700, 512 }, { 768, 512 }, { 769, 1024 }, { 767, 512 }, { 3, 2 },
        { 5, 4 },       { 7, 8 },     { 2, 2 },     { 1, 1 },      { 0, 0 },     { 1 << 30, 1 << 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestPowerOfTwo (c.n), c.expected) << "n " << c.n;
}

TEST (MathHelpersTest, FloorLog2)
{
    struct Case
    {
        int n;
        int expected;
    };
    // Zero and negative input give 0 instead of an error, so a result of 0 does not prove that n
    // was 1. 1023 gives 9 because 2^9 = 512 is the last power not above it.
    const Case cases[] = {
        { -8, 0 },    { std::numeric_limits<int>::min(), 0 },  { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 1023, 9 }, { 1024, 10 },
        { 1025, 10 }, { std::numeric_limits<int>::max(), 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (floorLog2 (c.n), c.expected) << "n " << c.n;
}

TEST (MathHelpersTest, WrapPhaseMovesByWholeTurns)
{
    struct Case
    {
        float phase;
        float expected;
    };
    // The nearest whole number of turns is removed: 100 is about 15.9 turns, so 16 are taken off
    // and the result is negative, near -0.53.
    const Case cases[] = {
        { 7.0f, 0.716815f },
        { -7.0f, -0.716815f },
        { 0.0f, 0.0f },
        { 3.0f, 3.0f },
        { 4.0f, 4.0f - 2.0f * pi },
        { -4.0f, 2.0f * pi - 4.0f },
        { 100.0f, 100.0f - 16.0f * 2.0f * pi },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wrapPhase (c.phase), c.expected, 2e-5f) << "phase " << c.phase;
}

TEST (MathHelpersTest, WrapPhaseStaysWithinPlusMinusPi)
{
    for (float phase = -50.0f; phase <= 50.0f; phase += 0.37f)
    {
        const float wrapped = wrapPhase (phase);
        EXPECT_LE (std::abs (wrapped), pi + 1e-5f) << "phase " << phase;
        // Staying in range is not enough, since a constant 0 would pass that. The amount removed
        // must also be a whole number of turns, and it is computed in double so that the
        // subtraction adds no float rounding.
        const double turns = (static_cast<double> (phase) - wrapped) / (2.0 * pi);
        EXPECT_NEAR (turns, std::round (turns), 1e-4) << "phase " << phase;
    }
}

TEST (MathHelpersTest, RoundHalfAwayFromZero)
{
    struct Case
    {
        double x;
        std::int64_t expected;
    };
    // Ties move away from zero on both sides. At 2^52 + 1 doubles are 1 apart, so adding 0.5 would
    // itself round to the even neighbour and give a result one too high. Values beyond int64
    // saturate at its limits, and NaN becomes 0.
    const Case cases[] = {
        { 2.5, 3 },
        { -2.5, -3 },
        { 0.4, 0 },
        { -0.4, 0 },
        { 0.5, 1 },
        { -0.5, -1 },
        { 1.49, 1 },
        { -1.51, -2 },
        { 0.0, 0 },
        { 0.49999999999999994, 0 },               // x + 0.5 would round up to 1.0
        { 4503599627370497.0, 4503599627370497 }, // odd integer above 2^52
        { -4503599627370497.0, -4503599627370497 },
        { 1e300, std::numeric_limits<std::int64_t>::max() },
        { -1e300, std::numeric_limits<std::int64_t>::min() },
        { std::nan (""), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfAwayFromZero (c.x), c.expected) << "x " << c.x;
}

} // namespace
} // namespace kelm
