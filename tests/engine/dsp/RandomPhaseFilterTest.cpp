/*
 * Tests that a filter designed for a number of speakers turns one magnitude curve into an impulse
 * response per speaker, with phases that differ between channels but repeat between filters of the
 * same design. The fixture's helpers design a filter, feed it a flat curve and measure the result
 * as band power, energy in a time range and normalised cross-correlation. A test calls design
 * before makeImpulseResponse and sizes the magnitude by getNumBins of that same filter, since a
 * curve of another shape throws. Levels are checked as averages with tolerances, because the
 * random phases leave ripple in single bins.
 */
#include "engine/dsp/RandomPhaseFilter.h"

#include "engine/filters/RealFft.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

// makeFilter can still return a filter by value: a named local is moved or built in place, which
// needs a usable move constructor.
static_assert (! std::is_copy_constructible_v<RandomPhaseFilter> && ! std::is_copy_assignable_v<RandomPhaseFilter>);

/** A filter for numSpeakers at 48 kHz, designed once per fixture. */
class RandomPhaseFilterTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;

    static RandomPhaseFilter makeFilter (int numSpeakers, float lengthSeconds, float slope)
    {
        RandomPhaseFilter filter;
        filter.design (SpeakerConfiguration (numSpeakers, sampleRate), lengthSeconds, slope);
        return filter;
    }

    // One row of getNumBins() equal values, the shape makeImpulseResponse accepts.
    static Signal32 constantMagnitude (const RandomPhaseFilter& filter, float value)
    {
        return Signal32 (1, filter.getNumBins(), value);
    }

    /** |spectrum|^2 of one channel of an impulse response, zero-padded to size. */
    static std::vector<double> powerSpectrum (const Signal32& response, int channel, int size)
    {
        // size must be at least the response length, or the copy below runs past the row. The
        // tests pass 2 * (numBins - 1), so 4097 bins give 8192 and the spectrum lands on the
        // filter's own bins.
        Signal32 padded (1, size, 0.0f);
        for (int n = 0; n < response.getNumSamples(); ++n)
            padded.getWritePointer (0)[n] = response.getReadPointer (channel)[n];
        RealFft fft;
        const ComplexSignal32 spectrum = fft.forward (padded);
        std::vector<double> power (static_cast<std::size_t> (spectrum.getNumSamples()));
        for (int k = 0; k < spectrum.getNumSamples(); ++k)
            power[static_cast<std::size_t> (k)] = std::norm (spectrum.getReadPointer (0)[k]);
        return power;
    }

    /** The mean of power over bins [start, end). */
    static double bandPower (const std::vector<double>& power, int start, int end)
    {
        double sum = 0.0;
        for (int k = start; k < end; ++k)
            sum += power[static_cast<std::size_t> (k)];
        // end must lie above start: an empty band would divide by zero.
        return sum / (end - start);
    }

    // Sum of squares over samples [start, end), added up in double so that thousands of small
    // float terms keep their precision.
    static double energy (const Signal32& signal, int channel, int start, int end)
    {
        double sum = 0.0;
        for (int n = start; n < end; ++n)
            sum += static_cast<double> (signal.getReadPointer (channel)[n]) * signal.getReadPointer (channel)[n];
        return sum;
    }

    /** The largest normalised cross-correlation of two channels over lags within +-maxLag. */
    static double peakCrossCorrelation (const Signal32& signal, int a, int b, int maxLag)
    {
        // Dividing by the geometric mean of both energies takes the level out: a channel against
        // itself gives 1 at lag 0. Both channels need some energy, or this divides by zero.
        const double norm = std::sqrt (energy (signal, a, 0, signal.getNumSamples())
                                       * energy (signal, b, 0, signal.getNumSamples()));
        double largest = 0.0;
        const int length = signal.getNumSamples();
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            // Only samples where both rows overlap count. For length 4800, lag -200 runs n from
            // 200 to 4799 and reads b from 0 to 4599; lag 200 runs n from 0 to 4599.
            for (int n = std::max (0, -lag); n < std::min (length, length - lag); ++n)
                sum += static_cast<double> (signal.getReadPointer (a)[n]) * signal.getReadPointer (b)[n + lag];
            largest = std::max (largest, std::abs (sum) / norm);
        }
        return largest;
    }
};

TEST_F (RandomPhaseFilterTest, ANewFilterIsEmptyAndRefusesToMakeResponses)
{
    RandomPhaseFilter filter;
    EXPECT_EQ (filter.getNumBins(), 0);
    EXPECT_EQ (filter.getLength(), 0);
    // A 0.05 s design at 48 kHz accepts 4097 bins, but a filter without a design has 0, so the
    // count cannot match.
    EXPECT_THROW (filter.makeImpulseResponse (Signal32 (1, 4097, 1.0f)), std::invalid_argument);
}

TEST_F (RandomPhaseFilterTest, SizesFollowTheLayoutRateAndLength)
{
    RandomPhaseFilter filter = makeFilter (2, 0.05f, 0.6f);
    // 0.05 s * 48000 Hz = 2400 samples. Half the transform plus one gives the bins: 8192 / 2 + 1 =
    // 4097.
    EXPECT_EQ (filter.getLength(), 2400);
    EXPECT_EQ (filter.getNumBins(), 4097); // transform of 8192, the power of two not below 4800
    EXPECT_EQ (filter.getNumChannels(), 2);

    const Signal32 response = filter.makeImpulseResponse (constantMagnitude (filter, 1.0f));
    EXPECT_EQ (response.getNumChannels(), 2);
    EXPECT_EQ (response.getNumSamples(), 2400);
    // Both rows come from the same flat curve, so equal rows would mean that the speakers share
    // their phases.
    EXPECT_NE (rowOf (response, 0), rowOf (response, 1));
}

TEST_F (RandomPhaseFilterTest, AMagnitudeOfTheWrongBinCountIsRejected)
{
    RandomPhaseFilter filter = makeFilter (2, 0.05f, 0.0f);
    // One bin short, then the right count with a row too many: the curve is a single row shared by
    // the speakers.
    EXPECT_THROW (filter.makeImpulseResponse (Signal32 (1, 4096, 1.0f)), std::invalid_argument);
    EXPECT_THROW (filter.makeImpulseResponse (Signal32 (2, 4097, 1.0f)), std::invalid_argument);
}

TEST_F (RandomPhaseFilterTest, TheSameLayoutAlwaysGetsTheSamePhases)
{
    RandomPhaseFilter first = makeFilter (2, 0.02f, 0.6f);
    RandomPhaseFilter second = makeFilter (2, 0.02f, 0.6f);
    const Signal32 a = first.makeImpulseResponse (constantMagnitude (first, 1.0f));
    const Signal32 b = second.makeImpulseResponse (constantMagnitude (second, 1.0f));
    // Exact equality, not a tolerance: phases seeded from time or object state would fail here.
    EXPECT_EQ (rowOf (a, 0), rowOf (b, 0));
    EXPECT_EQ (rowOf (a, 1), rowOf (b, 1));
}

TEST_F (RandomPhaseFilterTest, AFlatMagnitudeGivesAllPassResponsesOfUnitEnergy)
{
    // Averaged over bands of 64 bins the power spectrum stays within 0.1 dB of 1, and the
    // truncation to `length` samples loses almost nothing: the response lies under the envelope.
    RandomPhaseFilter filter = makeFilter (4, 0.1f, 0.0f);
    const Signal32 response = filter.makeImpulseResponse (constantMagnitude (filter, 1.0f));
    const int numBins = filter.getNumBins();
    for (int channel = 0; channel < 4; ++channel)
    {
        // A flat power spectrum of 1 means an energy of 1 (Parseval), so a shortfall is what the
        // truncation cut off.
        EXPECT_NEAR (energy (response, channel, 0, filter.getLength()), 1.0, 0.005) << channel;
        const auto power = powerSpectrum (response, channel, 2 * (numBins - 1));
        // Starts at 1 to leave out bin 0. With 8193 bins, for example, the last band starts at
        // 8129 and ends with the top bin, 8192.
        for (int start = 1; start + 64 <= numBins; start += 64)
            ASSERT_NEAR (10.0 * std::log10 (bandPower (power, start, start + 64)), 0.0, 0.1) << channel << ", bins from " << start;
    }
}

TEST_F (RandomPhaseFilterTest, TheResponseFollowsTheMagnitudeCurve)
{
    // Unity up to bin 1000, -20 dB above: each side keeps its level away from the step.
    RandomPhaseFilter filter = makeFilter (2, 0.1f, 0.6f);
    const int numBins = filter.getNumBins();
    Signal32 magnitude (1, numBins, 0.1f);
    // Bins 0 to 999 get 1.0, the rest keep 0.1, whose power of 0.01 is -20 dB. The bands measured
    // below stay 100 bins away from the step on either side.
    magnitude.fill (1.0f, 0, 1000);
    const Signal32 response = filter.makeImpulseResponse (magnitude);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto power = powerSpectrum (response, channel, 2 * (numBins - 1));
        EXPECT_NEAR (10.0 * std::log10 (bandPower (power, 10, 900)), 0.0, 0.5) << channel;
        EXPECT_NEAR (10.0 * std::log10 (bandPower (power, 1100, numBins)), -20.0, 0.5) << channel;
    }
}

TEST_F (RandomPhaseFilterTest, TheSpeakersResponsesDoNotCorrelate)
{
    // White noise through two of the filters gives two signals whose cross-correlation at any
    // lag is that of the responses: small, where identical filters would give 1.
    RandomPhaseFilter filter = makeFilter (4, 0.1f, 0.6f);
    const Signal32 response = filter.makeImpulseResponse (constantMagnitude (filter, 1.0f));
    // b starts above a, so four speakers give six pairs and no channel meets itself. 200 samples
    // are about 4.2 ms at 48 kHz.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_LT (peakCrossCorrelation (response, a, b, 200), 0.15) << a << " and " << b;
}

TEST_F (RandomPhaseFilterTest, ASlopeMovesTheEnergyTowardsTheStart)
{
    for (const float slope : { 0.0f, 0.6f })
    {
        RandomPhaseFilter filter = makeFilter (2, 0.1f, slope);
        const Signal32 response = filter.makeImpulseResponse (constantMagnitude (filter, 1.0f));
        const int length = filter.getLength();
        for (int channel = 0; channel < 2; ++channel)
        {
            // First quarter against last: samples 0 to 1199 and 3600 to 4799 of 4800. Equal
            // lengths make this a ratio of mean powers, so 10 means that the end lies 10 dB lower.
            const double ratio = energy (response, channel, 0, length / 4) / energy (response, channel, 3 * length / 4, length);
            if (slope == 0.0f)
                EXPECT_NEAR (ratio, 1.0, 0.5) << channel;
            else
                EXPECT_GT (ratio, 10.0) << channel;
        }
    }
}

} // namespace
} // namespace kelm::audio
