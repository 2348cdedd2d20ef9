/*
 * Checks biquad designs by evaluating their transfer function at chosen frequencies, and Hann
 * windows by their values, sums and symmetry. A table pairs each design with one frequency and the
 * magnitude due there, and a single parameterised test runs every row through magnitudeAt.
 * Separate tests compare coefficient sets directly, which pins the frequency limit, the flat
 * shelves and the scale of a[0] without going through a response.
 */
#include "engine/filters/FilterDesign.h"

#include "platform/maths/MathConstants.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

using platform::pi;
constexpr double sampleRate = 48000.0;

/** |H(e^jw)| of the biquad at frequencyHz, evaluated in double. */
double magnitudeAt (const IirCoefficients& filter, double frequencyHz)
{
    // One sample of delay at this frequency, as a unit phasor. At 0 Hz it is 1, so the sums below
    // are plain sums of coefficients; at 24 kHz it is -1, so they become b0 - b1 + b2 and a0 - a1
    // + a2.
    const std::complex<double> zInverse = std::polar (1.0, -2.0 * pi * frequencyHz / sampleRate);
    std::complex<double> numerator = 0.0, denominator = 0.0, power = 1.0;
    // The count comes from b alone but also indexes a, so a must be at least as long. The
    // parameterised test asserts three of each before it calls this.
    for (std::size_t k = 0; k < filter.b.size(); ++k)
    {
        numerator += filter.b[k] * power;
        denominator += filter.a[k] * power;
        power *= zInverse;
    }
    // Dividing by the whole denominator cancels any common scale of a and b, so designs whose a[0]
    // is not 1 can be measured as they are.
    return std::abs (numerator / denominator);
}

//==============================================================================
struct DesignPoint
{
    std::string name;
    IirCoefficients filter;
    double frequencyHz;
    double expectedMagnitude;
};

// GoogleTest finds this by its name and argument type. The frequency is printed too because
// several rows share a name and differ only in where they are probed.
void PrintTo (const DesignPoint& point, std::ostream* os)
{
    *os << point.name << " at " << point.frequencyHz << " Hz";
}

class FilterDesignPointTest : public ::testing::TestWithParam<DesignPoint>
{
};

TEST_P (FilterDesignPointTest, MagnitudeAtTheStatedPoint)
{
    const auto& point = GetParam();
    // ASSERT rather than EXPECT: a wrong size has to end the test before magnitudeAt indexes both
    // arrays.
    ASSERT_EQ (point.filter.b.size(), 3u);
    ASSERT_EQ (point.filter.a.size(), 3u);
    EXPECT_NEAR (magnitudeAt (point.filter, point.frequencyHz), point.expectedMagnitude, 1.0e-9);
}

const double nyquist = sampleRate / 2.0;

// Half the gain in dB is the square root of the linear gain: x4 is expected to read 2 at its
// corner and x0.25 to read 0.5. The rows asking for 30 and 40 kHz are probed at 0.45 * 48000 =
// 21600 Hz, where the corner really lies.
INSTANTIATE_TEST_SUITE_P (
    CookbookBiquads, FilterDesignPointTest,
    ::testing::Values (
        // Low pass: unity at DC, nothing at Nyquist, q at the corner (Butterworth -3.01 dB).
        DesignPoint { "low pass 1 kHz q 0.7071", designLowPass (1000.0, sampleRate, 0.7071067811865), 0.0, 1.0 },
        DesignPoint { "low pass 1 kHz q 0.7071", designLowPass (1000.0, sampleRate, 0.7071067811865), nyquist, 0.0 },
        DesignPoint { "low pass 1 kHz q 0.7071", designLowPass (1000.0, sampleRate, 0.7071067811865), 1000.0, 0.7071067811865 },
        DesignPoint { "low pass 3 kHz q 2", designLowPass (3000.0, sampleRate, 2.0), 3000.0, 2.0 },
        DesignPoint { "low pass 30 kHz, designed at 21.6 kHz", designLowPass (30000.0, sampleRate, 0.5), 21600.0, 0.5 },
        // Shelves: the gain on their side, 1 on the other, half the gain in dB at the corner.
        DesignPoint { "low shelf 500 Hz x4", designLowShelf (500.0, 4.0, sampleRate), 0.0, 4.0 },
        DesignPoint { "low shelf 500 Hz x4", designLowShelf (500.0, 4.0, sampleRate), nyquist, 1.0 },
        DesignPoint { "low shelf 500 Hz x4", designLowShelf (500.0, 4.0, sampleRate), 500.0, 2.0 },
        DesignPoint { "low shelf 200 Hz x0.25", designLowShelf (200.0, 0.25, sampleRate), 0.0, 0.25 },
        DesignPoint { "low shelf 200 Hz x0.25", designLowShelf (200.0, 0.25, sampleRate), 200.0, 0.5 },
        DesignPoint { "high shelf 5 kHz x2", designHighShelf (5000.0, 2.0, sampleRate), 0.0, 1.0 },
        DesignPoint { "high shelf 5 kHz x2", designHighShelf (5000.0, 2.0, sampleRate), nyquist, 2.0 },
        DesignPoint { "high shelf 5 kHz x2", designHighShelf (5000.0, 2.0, sampleRate), 5000.0, std::sqrt (2.0) },
        DesignPoint { "high shelf 8 kHz x0.5", designHighShelf (8000.0, 0.5, sampleRate), nyquist, 0.5 },
        DesignPoint { "high shelf 8 kHz x0.5", designHighShelf (8000.0, 0.5, sampleRate), 8000.0, std::sqrt (0.5) },
        DesignPoint { "high shelf 40 kHz x3, designed at 21.6 kHz", designHighShelf (40000.0, 3.0, sampleRate), 21600.0,
                      std::sqrt (3.0) }));

TEST (FilterDesignTest, NothingIsDesignedAboveFortyFiveHundredthsOfTheSampleRate)
{
    // 0.45 of the sample rate is the highest design frequency.
    EXPECT_EQ (designLowPass (30000.0, sampleRate, 0.7).b, designLowPass (21600.0, sampleRate, 0.7).b);
    EXPECT_EQ (designLowPass (30000.0, sampleRate, 0.7).a, designLowPass (21600.0, sampleRate, 0.7).a);
    EXPECT_EQ (designLowShelf (25000.0, 2.0, sampleRate).a, designLowShelf (21600.0, 2.0, sampleRate).a);
    // 21 kHz lies under the limit and must keep its own design. Without this line a limit set too
    // low, at 20 kHz say, would still satisfy the equalities above.
    EXPECT_NE (designLowPass (21000.0, sampleRate, 0.7).a, designLowPass (21600.0, sampleRate, 0.7).a);
}

TEST (FilterDesignTest, ShelvesOfUnityGainAreFlat)
{
    for (const double frequency : { 100.0, 1000.0, 15000.0 })
    {
        const auto low = designLowShelf (frequency, 1.0, sampleRate);
        const auto high = designHighShelf (frequency, 1.0, sampleRate);
        // Equal numerator and denominator make the ratio 1 at every frequency, a stronger
        // statement than probing a few points. The comparison is exact, so both sets have to come
        // out with identical rounding.
        EXPECT_EQ (low.b, low.a) << frequency;
        EXPECT_EQ (high.b, high.a) << frequency;
    }
}

TEST (FilterDesignTest, TheLowPassIsHandedOverUnnormalised)
{
    const auto filter = designLowPass (1000.0, sampleRate, 0.7071067811865);
    // For 1 kHz at 48 kHz the sine is about 0.1305, so alpha is about 0.0923 and a[0] about
    // 1.0923. Code that assumes a[0] is 1 would get the wrong gain from these coefficients.
    const double alpha = std::sin (2.0 * pi * 1000.0 / sampleRate) / (2.0 * 0.7071067811865);
    EXPECT_DOUBLE_EQ (filter.a[0], 1.0 + alpha);
}

//==============================================================================
TEST (FilterDesignTest, HannWindowOfFourHasTheHalfSampleOffsetValues)
{
    const Signal32 window = makeHannWindow (4);
    ASSERT_EQ (window.getNumChannels(), 1);
    const auto values = rowOf (window, 0);
    // These are 0.5 - 0.5 cos (2 pi (i + 0.5) / 4): the angles are 45, 135, 225 and 315 degrees,
    // so neither end reaches 0.
    const float expected[] { 0.1464466f, 0.8535534f, 0.8535534f, 0.1464466f };
    ASSERT_EQ (values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-6) << i;
}

TEST (FilterDesignTest, HannWindowsOverlappedByHalfSumToOne)
{
    // What lets the spectral reverb overlap-add its frames at half the frame length.
    const int length = 256;
    // Samples half a length apart have cosines of opposite sign, so 0.5 - 0.5c and 0.5 + 0.5c add
    // up to 1.
    const auto hann = rowOf (makeHannWindow (length), 0);
    for (int i = 0; i < length / 2; ++i)
        EXPECT_NEAR (hann[static_cast<std::size_t> (i)] + hann[static_cast<std::size_t> (i + length / 2)], 1.0f, 1.0e-6) << i;
}

TEST (FilterDesignTest, SqrtHannWindowSquaresToTheHannWindowInEveryChannel)
{
    const int length = 9;
    const Signal32 root = makeSqrtHannWindow (3, length);
    ASSERT_EQ (root.getNumChannels(), 3);
    ASSERT_EQ (root.getNumSamples(), length);
    const auto hann = rowOf (makeHannWindow (length), 0);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const float value = root.getReadPointer (channel)[i];
            EXPECT_NEAR (value * value, hann[static_cast<std::size_t> (i)], 1.0e-6) << channel << " " << i;
            // Exact equality, since the channels must be copies of one window and not merely
            // close.
            EXPECT_EQ (value, root.getReadPointer (0)[i]);
        }
    // Odd length: symmetric about the middle sample, which is exactly 1.
    EXPECT_FLOAT_EQ (root.getReadPointer (0)[4], 1.0f);
    // With the half-sample offset, sample 4 of 9 sits at 4.5 / 9, the peak, and samples 1 and 7 at
    // 1.5 / 9 and 7.5 / 9, equally far from it.
    EXPECT_FLOAT_EQ (root.getReadPointer (0)[1], root.getReadPointer (0)[7]);
}

} // namespace
} // namespace kelm::audio
