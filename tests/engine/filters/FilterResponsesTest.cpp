/*
 * Checks functions that turn a list of frequencies into a one-channel curve of linear magnitudes,
 * one sample per frequency. A table of named cases covers known points of each shape, with every
 * case wrapping its call in a lambda so that one test body serves them all. The remaining tests
 * cover the awkward inputs: no frequencies, a width of zero or less, and shelf corners too low to
 * have a level. The last one fills a curve slice by slice into a shared buffer and compares it
 * with the curve computed in one call.
 */
#include "engine/filters/FilterResponses.h"

#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

// About 0.7071, or -3.01 dB: the level of a Butterworth cut at its cutoff, and of the band pass at
// its edges.
const float sqrtHalf = 1.0f / std::sqrt (2.0f);
const float sixDb = std::pow (10.0f, 6.0f / 20.0f); // 1.9953

// One curve and its known points. The test reads expected[i] for frequencies[i], so the two lists
// must have the same length and order.
struct ResponseCase
{
    std::string name;
    // The shapes take different parameters, so each case binds its own in a lambda and leaves just
    // the frequency list open.
    std::function<Signal32 (const std::vector<float>&)> response;
    std::vector<float> frequencies;
    std::vector<float> expected;
    // Cases that leave this out get the tight default. Order 1 shelves and the tilt are still
    // approaching their end level at a finite probe such as 1 Hz or 1.0e7 Hz, so those cases widen
    // it to 2.0e-4 or 2.0e-3.
    float tolerance = 1.0e-5f;
};

// Prints the name alone, as the std::function has no readable form; GoogleTest would otherwise
// fall back to dumping the bytes of the struct.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterResponsesTest : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (FilterResponsesTest, MagnitudesAtTheStatedPoints)
{
    const auto& c = GetParam();
    const Signal32 result = c.response (c.frequencies);
    // The shape is asserted first because the loop below takes its length from the result and uses
    // it to index the case's own lists.
    ASSERT_EQ (result.getNumChannels(), 1);
    ASSERT_EQ (result.getNumSamples(), static_cast<int> (c.frequencies.size()));
    const auto values = rowOf (result, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], c.expected[i], c.tolerance) << "at " << c.frequencies[i] << " Hz";
}

// Worked points: the order 2 low cut an octave below its cutoff gives 1 / sqrt (2^4 + 1) = 0.2425,
// and the high cut mirrors it an octave above. The corner level shifts the cutoff point by its own
// dB, so +3 dB lifts -3.01 dB to about 0 dB (0.9988). For the +6 dB shelf the corner adds to the
// gain: 0 dB gives 1.704 at the shelf frequency, +3 dB gives 2.286, which is above the shelf's
// final 1.995. The -6 dB shelf is the reciprocal, 0.587. The band stop is 1 minus the band pass,
// 0.293 at the edge.
INSTANTIATE_TEST_SUITE_P (Bands, FilterResponsesTest,
                          ::testing::Values (
                              // Cuts: Butterworth at cornerDb 0 (1 / sqrt(x^n + 1)); squared magnitude g / 2 at the cutoff.
                              ResponseCase {
                                  "low cut 1 kHz order 2",
                                  [] (const auto& f) { return lowCutResponse (f, 1000.0f, 2.0f, 0.0f); },
                                  { 1000.0f, 2000.0f, 500.0f, 0.0f, -10.0f },
                                  { sqrtHalf, 1.0f / std::sqrt (1.0f + 1.0f / 16.0f), 1.0f / std::sqrt (17.0f), 0.0f, 0.0f } },
                              ResponseCase { "low cut 1 kHz order 2, corner +3 dB",
                                             [] (const auto& f) { return lowCutResponse (f, 1000.0f, 2.0f, 3.0f); },
                                             { 1000.0f },
                                             { std::sqrt (std::pow (10.0f, 6.0f / 20.0f) / 2.0f) } },
                              ResponseCase { "high cut 1 kHz order 2",
                                             [] (const auto& f) { return highCutResponse (f, 1000.0f, 2.0f, 0.0f); },
                                             { 0.0f, 1000.0f, 2000.0f },
                                             { 1.0f, sqrtHalf, 1.0f / std::sqrt (17.0f) } },
                              ResponseCase { "high cut 1 kHz order 4, corner -6 dB",
                                             [] (const auto& f) { return highCutResponse (f, 1000.0f, 4.0f, -6.0f); },
                                             { 1000.0f, 0.0f },
                                             { std::sqrt (std::pow (10.0f, -12.0f / 20.0f) / 2.0f), 1.0f } },
                              // Shelves: the gain on their side, 1 on the other; 1 + e / sqrt 2 at the shelf frequency.
                              ResponseCase { "high shelf +6 dB at 1 kHz order 1",
                                             [] (const auto& f) { return highShelfResponse (f, 6.0f, 1000.0f, 1.0f, 0.0f); },
                                             { 1.0e7f, 1000.0f, 0.0f, 1.0f },
                                             { sixDb, 1.0f + (sixDb - 1.0f) * sqrtHalf, 1.0f, 1.0f },
                                             2.0e-3f },
                              ResponseCase { "high shelf -6 dB at 1 kHz order 1",
                                             [] (const auto& f) { return highShelfResponse (f, -6.0f, 1000.0f, 1.0f, 0.0f); },
                                             { 1.0e7f, 1000.0f, 0.0f },
                                             { 1.0f / sixDb, 1.0f / (1.0f + (sixDb - 1.0f) * sqrtHalf), 1.0f },
                                             2.0e-4f },
                              ResponseCase { "high shelf +6 dB at 1 kHz order 2, corner +3 dB",
                                             [] (const auto& f) { return highShelfResponse (f, 6.0f, 1000.0f, 2.0f, 3.0f); },
                                             { 1000.0f },
                                             { 1.0f + (std::pow (10.0f, 9.0f / 20.0f) - 1.0f) * sqrtHalf } },
                              ResponseCase { "low shelf +6 dB at 1 kHz order 1",
                                             [] (const auto& f) { return lowShelfResponse (f, 6.0f, 1000.0f, 1.0f, 0.0f); },
                                             { 0.0f, 1000.0f, 1.0e7f },
                                             { sixDb, 1.0f + (sixDb - 1.0f) * sqrtHalf, 1.0f },
                                             2.0e-4f },
                              ResponseCase { "low shelf 0 dB is flat",
                                             [] (const auto& f) { return lowShelfResponse (f, 0.0f, 1000.0f, 2.0f, 0.0f); },
                                             { 0.0f, 1000.0f, 20000.0f },
                                             { 1.0f, 1.0f, 1.0f } },
                              // Bells and bands: 1 octave wide means the band-pass is at -3 dB half an octave either side.
                              ResponseCase { "peak -12 dB at 1 kHz, 1 octave, order 2",
                                             [] (const auto& f) { return peakResponse (f, -12.0f, 1000.0f, 1.0f, 2.0f); },
                                             { 1000.0f, 0.0f },
                                             { std::pow (10.0f, -12.0f / 20.0f), 1.0f } },
                              ResponseCase { "peak +6 dB at 2 kHz, 2 octaves, order 2",
                                             [] (const auto& f) { return peakResponse (f, 6.0f, 2000.0f, 2.0f, 2.0f); },
                                             { 2000.0f, 0.0f },
                                             { sixDb, 1.0f } },
                              ResponseCase { "peak 0 dB is flat",
                                             [] (const auto& f) { return peakResponse (f, 0.0f, 1000.0f, 1.0f, 2.0f); },
                                             { 0.0f, 500.0f, 1000.0f, 3000.0f },
                                             { 1.0f, 1.0f, 1.0f, 1.0f } },
                              ResponseCase { "band pass 1 kHz, 1 octave, order 2",
                                             [] (const auto& f) { return bandPassResponse (f, 1000.0f, 1.0f, 2.0f); },
                                             { 1000.0f, 1000.0f * std::sqrt (2.0f), 1000.0f / std::sqrt (2.0f), 0.0f },
                                             { 1.0f, sqrtHalf, sqrtHalf, 0.0f } },
                              ResponseCase { "band stop 1 kHz, 1 octave, order 2",
                                             [] (const auto& f) { return bandStopResponse (f, 1000.0f, 1.0f, 2.0f); },
                                             { 1000.0f, 1000.0f * std::sqrt (2.0f), 0.0f },
                                             { 0.0f, 1.0f - sqrtHalf, 1.0f } },
                              // Tilt: +gain far below, -gain far above, unity at the frequency.
                              ResponseCase { "tilt +6 dB at 1 kHz order 1",
                                             [] (const auto& f) { return tiltResponse (f, 6.0f, 1000.0f, 1.0f); },
                                             { 0.0f, 1000.0f, 1.0e7f },
                                             { sixDb, 1.0f, 1.0f / sixDb },
                                             2.0e-4f }));

TEST (FilterResponsesTest, AnEmptyFrequencyListGivesAnEmptyCurve)
{
    // The braces become an empty vector. The result must be a curve of zero samples, with no first
    // frequency read on the way.
    EXPECT_EQ (lowCutResponse ({}, 100.0f, 2.0f, 0.0f).getNumSamples(), 0);
    EXPECT_EQ (tiltResponse ({}, 3.0f, 100.0f, 1.0f).getNumSamples(), 0);
}

// A band edge dragged past the centre gives a width of 0, and a wheel step can take a narrow band
// below 0: the shape stays finite at every frequency, the centre included.
TEST (FilterResponsesTest, ZeroOrNegativeBandwidthGivesFiniteMagnitudes)
{
    // 1000 Hz is the centre itself, where the distance from the centre and a width of 0 are both
    // zero, so a plain quotient of the two would be NaN. 0 Hz is the other end where a ratio of
    // frequencies degenerates.
    const std::vector<float> frequencies { 0.0f, 500.0f, 1000.0f, 2000.0f };

    // The zero and the negative width are separate hazards: one divides by nothing, the other can
    // flip a sign. The order used below is fractional, and std::pow returns NaN for a negative
    // base with a fractional exponent.
    for (const float width : { 0.0f, -0.25f })
    {
        // Failures below print just the magnitude, so the trace adds which width produced it.
        SCOPED_TRACE (width);
        for (const auto& curve :
             { peakResponse (frequencies, 6.0f, 1000.0f, width, 2.5f), bandPassResponse (frequencies, 1000.0f, width, 2.5f),
               bandStopResponse (frequencies, 1000.0f, width, 2.5f) })
            for (const float magnitude : rowOf (curve, 0))
                EXPECT_TRUE (std::isfinite (magnitude)) << magnitude;
    }
}

// The curve editor lets a shelf's corner level go below minus its gain, where the corner has no
// level of its own: the shelf then stays finite, between 1 and its gain, and takes the shape of
// the lowest corner (no lift at the shelf frequency).
TEST (FilterResponsesTest, ShelfCornersAtOrBelowMinusTheGainGiveTheLowestCorner)
{
    // Spans 0 Hz, the slope on both sides of the 1000 Hz shelf frequency, that frequency itself,
    // and a point far above, so both plateaus and the transition are covered.
    const std::vector<float> frequencies { 0.0f, 10.0f, 500.0f, 1000.0f, 2000.0f, 1.0e5f };
    using Shelf = Signal32 (*) (const std::vector<float>&, float, float, float, float);

    struct Case
    {
        const char* name;
        // A plain function pointer works because the high and low shelf share one signature. Its
        // exact type also selects the overload that returns a whole curve, since the range form
        // has the same name.
        Shelf shelf;
        float gainDb;
        float cornerDb;
    };
    // The limit is minus the absolute gain, as the edge computation below has it, so a -3 dB shelf
    // reaches it at a corner of -3 dB, not +3 dB. The first and fifth cases sit exactly on the
    // limit and the others lie below it, with boosts and cuts in both groups.
    const Case cases[] = {
        { "high shelf +6 dB, corner -6 dB", highShelfResponse, 6.0f, -6.0f },
        { "high shelf +6 dB, corner -12 dB", highShelfResponse, 6.0f, -12.0f },
        { "high shelf -6 dB, corner -20 dB", highShelfResponse, -6.0f, -20.0f },
        { "low shelf +12 dB, corner -30 dB", lowShelfResponse, 12.0f, -30.0f },
        { "low shelf -3 dB, corner -3 dB", lowShelfResponse, -3.0f, -3.0f },
        { "low shelf +1 dB, corner -48 dB", lowShelfResponse, 1.0f, -48.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Linear gain: +6 dB is 1.9953 and -6 dB is 0.5012. It may lie on either side of 1, hence
        // the min and max in the bounds below.
        const float gain = std::pow (10.0f, c.gainDb / 20.0f);
        // The table above puts the lift of a +6 dB shelf with a +3 dB corner at 10^((6 + 3) / 20)
        // - 1. With the corner at minus the gain that term is 0, and lower still it is negative,
        // so it has no level in dB. The edge curve stops 1.0e-4 dB short of that point, where the
        // term is about 1.15e-5: tiny but still positive.
        const auto magnitudes = rowOf (c.shelf (frequencies, c.gainDb, 1000.0f, 2.0f, c.cornerDb), 0);
        // Just inside the range the corner level maps to far below -48 dB, which is clamped too.
        const auto edge = rowOf (c.shelf (frequencies, c.gainDb, 1000.0f, 2.0f, -std::abs (c.gainDb) + 1.0e-4f), 0);
        for (std::size_t i = 0; i < frequencies.size(); ++i)
        {
            // Ends the whole test at the first value that is not finite, as the comparisons below
            // would say nothing useful about a NaN.
            ASSERT_TRUE (std::isfinite (magnitudes[i])) << "at " << frequencies[i] << " Hz";
            // The two bounds together rule out overshoot and undershoot. The 1.0e-6 leaves room
            // for float rounding on the plateaus, where the curve sits on a bound.
            EXPECT_GE (magnitudes[i], std::min (1.0f, gain) - 1.0e-6f) << "at " << frequencies[i] << " Hz";
            EXPECT_LE (magnitudes[i], std::max (1.0f, gain) + 1.0e-6f) << "at " << frequencies[i] << " Hz";
            // Ties the curve at or below the limit to the one just inside it, so dragging the
            // corner across the limit causes no jump. EXPECT_FLOAT_EQ allows 4 units in the last
            // place.
            EXPECT_FLOAT_EQ (magnitudes[i], edge[i]) << "at " << frequencies[i] << " Hz";
        }
    }
}

// A curve computed in slices of bins (a few a block) must equal the whole curve value for value,
// and a slice must leave the samples outside it alone.
TEST (FilterResponsesTest, RangeFormsWriteExactlyTheWholeCurvesBinsInTheirRange)
{
    // 1001 bins from 0 to 23987 Hz. The lambdas below capture this vector by reference, so it must
    // be complete before they run and stay unchanged while they do.
    std::vector<float> frequencies;
    for (int i = 0; i < 1001; ++i)
        frequencies.push_back (static_cast<float> (i) * 23.987f); // from 0 Hz, as the bins start
    using Range = std::function<void (BinRange, Signal32&)>;
    using Whole = std::function<Signal32()>;
    // Pairs the two forms of one shape. Both lambdas of a case have to carry the same parameters,
    // or the comparison would be between different curves.
    struct Case
    {
        const char* name;
        // Writes just the given bins into a curve that the caller owns and has already sized for
        // all the frequencies.
        Range range;
        Whole whole;
    };
    const Case cases[] = {
        { "low cut", [&] (BinRange b, Signal32& r) { lowCutResponse (frequencies, b, 310.0f, 2.3f, -1.5f, r); },
          [&] { return lowCutResponse (frequencies, 310.0f, 2.3f, -1.5f); } },
        { "high cut", [&] (BinRange b, Signal32& r) { highCutResponse (frequencies, b, 3500.0f, 1.003f, 0.0f, r); },
          [&] { return highCutResponse (frequencies, 3500.0f, 1.003f, 0.0f); } },
        { "high shelf", [&] (BinRange b, Signal32& r) { highShelfResponse (frequencies, b, -7.0f, 4000.0f, 1.7f, 2.0f, r); },
          [&] { return highShelfResponse (frequencies, -7.0f, 4000.0f, 1.7f, 2.0f); } },
        { "low shelf", [&] (BinRange b, Signal32& r) { lowShelfResponse (frequencies, b, 6.0f, 200.0f, 3.1f, 0.0f, r); },
          [&] { return lowShelfResponse (frequencies, 6.0f, 200.0f, 3.1f, 0.0f); } },
        { "peak", [&] (BinRange b, Signal32& r) { peakResponse (frequencies, b, 4.5f, 1000.0f, 0.7f, 2.5f, r); },
          [&] { return peakResponse (frequencies, 4.5f, 1000.0f, 0.7f, 2.5f); } },
    };
    // Each slice starts where the one before ended, and the counts add up to 1 + 6 + 0 + 389 + 604
    // + 1 = 1001. The checks below depend on that order, as they take everything before a slice's
    // end to be written. Included are single bins at both ends and an empty slice, which must
    // change nothing.
    const BinRange slices[] = { { 0, 1 }, { 1, 6 }, { 7, 0 }, { 7, 389 }, { 396, 604 }, { 1000, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = rowOf (c.whole(), 0);
        // One buffer collects all the slices of a case. It starts at -1, which no magnitude can
        // be, so an untouched sample is easy to tell from a computed one.
        Signal32 sliced (1, static_cast<int> (frequencies.size()), -1.0f);
        for (const auto& slice : slices)
        {
            c.range (slice, sliced);
            const auto row = rowOf (sliced, 0);
            // One past the last bin written so far, not just the end of this slice, because the
            // slices leave no gaps. After { 7, 389 } it is 396.
            const auto end = static_cast<std::size_t> (slice.first + slice.count);
            // Compares from bin 0 each time, so a slice that disturbs the bins of an earlier one
            // fails as well. Vector equality is exact: a bin must not round differently depending
            // on where its slice starts.
            EXPECT_EQ (std::vector<float> (row.begin(), row.begin() + static_cast<std::ptrdiff_t> (end)),
                       std::vector<float> (whole.begin(), whole.begin() + static_cast<std::ptrdiff_t> (end)));
            // The rest must still hold the fill value. After { 7, 389 } that is 1001 - 396 = 605
            // samples of -1, and after the last slice both vectors are empty.
            EXPECT_EQ (std::vector<float> (row.begin() + static_cast<std::ptrdiff_t> (end), row.end()),
                       std::vector<float> (row.size() - end, -1.0f));
        }
    }
}

} // namespace
} // namespace kelm::audio
