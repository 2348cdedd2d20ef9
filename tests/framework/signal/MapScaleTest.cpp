/*
 * Builds scales that turn a row of source bins into a row of target bins, then checks both the
 * bins and what applying them yields. A build takes the two counts and a warp from target position
 * to source position, both as fractions from 0 to 1, and stores for a target bin a first source
 * index and a run of weights. Applying the scale sums the weighted source values over that run.
 * The small cases compare with weights worked out by hand, and the large ones compare with a round
 * trip or a separate dot product.
 */
#include "framework/signal/MapScale.h"

#include "framework/util/BaseValueMapping.h"
#include "platform/vector/VectorMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

namespace kelm
{
namespace
{

struct ExpectedBin
{
    // Ignored when the weights are empty, since such a bin reads no source values.
    int first;
    std::vector<float> weights;
};

void expectBins (const MapScale& scale, const std::vector<ExpectedBin>& expected)
{
    // A failed assertion leaves this helper but not the calling test. It has to come first,
    // because the loop indexes the scale's bins by the expected count.
    ASSERT_EQ (scale.getNumBins(), static_cast<int> (expected.size()));
    for (std::size_t c = 0; c < expected.size(); ++c)
    {
        SCOPED_TRACE (testing::Message() << "target bin " << c);
        const MapScale::Bin& bin = scale.getBins()[c];
        EXPECT_EQ (bin.weights.size(), expected[c].weights.size());
        if (expected[c].weights.empty())
            continue;
        EXPECT_EQ (bin.firstSourceIndex, expected[c].first);
        // The end index is exclusive: first 4 with three weights covers sources 4, 5 and 6 and
        // ends at 7.
        EXPECT_EQ (bin.endSourceIndex, expected[c].first + static_cast<int> (expected[c].weights.size()));
        // A wrong width is reported above without stopping the loop, so the shorter length keeps
        // both reads in range.
        for (std::size_t w = 0; w < std::min (bin.weights.size(), expected[c].weights.size()); ++w)
            EXPECT_FLOAT_EQ (bin.weights[w], expected[c].weights[w]) << "weight " << w;
    }
}

double identity (double p)
{
    // Leaves both axes aligned, so with 4 sources and 8 targets the target bin 3 starts at 3 / 8
    // of the source, which is source position 1.5.
    return p;
}

TEST (MapScaleTest, FinerTargetInterpolatesBetweenNeighbours)
{
    // 4 source bins onto 8: target bin c starts at c / 2 on the source axis.
    MapScale scale;
    scale.build (4, 8, identity);
    EXPECT_EQ (scale.getSourceCount(), 4);
    // A start on a whole source bin still keeps its upper neighbour at weight 0, so the width
    // stays two. Bin 5 spans 2.5 to 3.0, and because it reaches the top source bin it takes that
    // bin alone instead of interpolating.
    expectBins (scale, {
                           { 0, { 1.0f } },       // starts at 0: source 0
                           { 0, { 0.5f, 0.5f } }, // 0.5
                           { 1, { 1.0f, 0.0f } }, // 1.0
                           { 1, { 0.5f, 0.5f } }, // 1.5
                           { 2, { 1.0f, 0.0f } }, // 2.0
                           { 3, { 1.0f } },       // ends at 3: the top source bin
                           { 3, { 1.0f } },
                           { 3, { 1.0f } },
                       });
}

TEST (MapScaleTest, CoarserTargetAveragesSourceBins)
{
    // 8 source bins onto 2: the upper average stops before the top source bin.
    MapScale scale;
    scale.build (8, 2, identity);
    // The weights of a bin add up to 1, so a constant row keeps its level even though the second
    // bin averages three values and the first four.
    expectBins (scale, {
                           { 0, { 0.25f, 0.25f, 0.25f, 0.25f } },
                           { 4, { 1.0f / 3, 1.0f / 3, 1.0f / 3 } },
                       });
}

TEST (MapScaleTest, WarpOutsideTheSourceGivesEmptyBins)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough here because neither lambda captures anything.
        double (*warp) (double);
    };
    // Target positions from 0 to 1 land on -2 to -1 in the first case and on 1 to 2 in the second.
    // Position 1 is already source index 16, one past the last.
    const Case cases[] = {
        { "below the source", [] (double p) { return p - 2.0; } },
        { "beyond the source", [] (double p) { return p + 1.0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MapScale scale;
        scale.build (16, 4, c.warp);
        for (const auto& bin : scale.getBins())
            EXPECT_TRUE (bin.weights.empty());

        // The input is 3 throughout, so a bin that read any source value with a weight would show
        // it. Empty bins must write 0.
        audio::Signal32 input (1, 16, 3.0f);
        const audio::Signal32 output = scale.apply (input);
        ASSERT_EQ (output.getNumSamples(), 4);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ (output.getReadPointer (0)[n], 0.0f);
    }
}

TEST (MapScaleTest, ApplyWeighsEveryChannel)
{
    MapScale scale;
    scale.build (8, 2, identity);
    audio::Signal32 input (2, 8);
    for (int n = 0; n < 8; ++n)
    {
        input.getWritePointer (0)[n] = static_cast<float> (n);
        // Ten times the first channel, so a mix-up between rows would change the results: the
        // second row must give (0 + 10 + 20 + 30) / 4 = 15 and (40 + 50 + 60) / 3 = 50.
        input.getWritePointer (1)[n] = static_cast<float> (10 * n);
    }
    const audio::Signal32 output = scale.apply (input);
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), 2);
    EXPECT_FLOAT_EQ (output.getReadPointer (0)[0], 1.5f); // (0 + 1 + 2 + 3) / 4
    EXPECT_FLOAT_EQ (output.getReadPointer (0)[1], 5.0f); // (4 + 5 + 6) / 3
    EXPECT_FLOAT_EQ (output.getReadPointer (1)[0], 15.0f);
    EXPECT_FLOAT_EQ (output.getReadPointer (1)[1], 50.0f);
}

TEST (MapScaleTest, LogarithmicRoundTripKeepsASmoothSpectrum)
{
    // Linear bins onto a logarithmic axis and back, as the late reverb moves its spectra: a
    // smooth spectrum comes back close to itself above the lowest bins.
    const int linearBins = 512;
    const int logBins = 256;
    const LogarithmicValueMapping log;
    const double lowest = log.map (1.0);
    const double highest = log.map (static_cast<double> (linearBins));
    // Position 0 gives linear bin 1, a fraction of 1 / 512, and position 1 gives 512 / 512. The
    // axis starts at 1 because a logarithmic axis cannot start at 0.
    auto toLinear = [&] (double p) { return log.unmap (lowest + p * (highest - lowest)) / linearBins; };
    // The inverse of the warp above. Position 0 would ask for the mapping of 0, so it is pinned to
    // the start of the logarithmic axis.
    auto toLog = [&] (double p) { return p <= 0.0 ? 0.0 : (log.map (p * linearBins) - lowest) / (highest - lowest); };

    MapScale forward;
    MapScale backward;
    forward.build (linearBins, logBins, toLinear);
    backward.build (logBins, linearBins, toLog);

    audio::Signal32 spectrum (1, linearBins);
    // Less than half a cosine cycle over the whole row, between about 0.58 and 1.5, so
    // neighbouring bins differ little and interpolation loses little.
    for (int n = 0; n < linearBins; ++n)
        spectrum.getWritePointer (0)[n] = static_cast<float> (1.0 + 0.5 * std::cos (n * 0.005));

    audio::Signal32 warped (1, logBins);
    audio::Signal32 restored (1, linearBins);
    forward.apply (spectrum, warped);
    backward.apply (warped, restored);
    // Compares bins 16 to 495 and leaves 16 out at either end.
    for (int n = 16; n < linearBins - 16; ++n)
        ASSERT_NEAR (restored.getReadPointer (0)[n], spectrum.getReadPointer (0)[n], 0.02f) << n;
}

/** The longest stretch of consecutive two-weight bins. */
std::size_t longestPairRun (const MapScale& scale)
{
    std::size_t longest = 0;
    std::size_t current = 0;
    for (const auto& bin : scale.getBins())
    {
        // Any other width breaks the run: widths 2, 2, 1, 2 count 1, 2, 0, 1, and the longest is
        // 2. Updating the maximum at each bin also covers a run that lasts to the end.
        current = bin.weights.size() == 2 ? current + 1 : 0;
        longest = std::max (longest, current);
    }
    return longest;
}

TEST (MapScaleTest, ApplyRoundsEveryBinAsTheDotProductOfItsWeights)
{
    // Linear bins onto logarithmic ones and back, as the late reverb maps its envelope: bins of
    // every width, from one weight to dozens, and long stretches of interpolating pairs. Each
    // result must be the vector library's dot product of the bin's weights, bit for bit,
    // whichever road the scale takes for its bin. One scale object is rebuilt for each case, so
    // that nothing of an earlier build may linger.
    const int linearBins = 2049;
    const int logBins = 300;
    const double top = std::log10 (static_cast<double> (linearBins));
    struct Case
    {
        const char* name;
        int sourceBins;
        int targetBins;
        // These warps capture values, which a plain function pointer could not hold.
        std::function<double (double)> warp;
        std::vector<std::size_t> widths; // bin widths the case must contain
    };
    // The two warps are inverses that map 0 to 0 and 1 to 1; the added 1 keeps the logarithm away
    // from 0. Towards logarithmic bins, a target step covers about 0.026 source bins at the bottom
    // and about 51 at the top, which produces both interpolating pairs and wide averages.
    const Case cases[] = {
        { "linear to logarithmic",
          linearBins,
          logBins,
          [=] (double p) { return (std::pow (10.0, p * top) - 1.0) / (linearBins - 1.0); },
          { 1, 2, 3, 7, 8, 9, 40 } },
        { "logarithmic to linear",
          logBins,
          linearBins,
          [=] (double p) { return std::log10 (1.0 + p * (linearBins - 1.0)) / top; },
          { 1, 2, 3 } },
    };

    MapScale scale;
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        scale.build (c.sourceBins, c.targetBins, c.warp);
        // Proves that the build really yields the widths named in the case. Without it, a change
        // in the warp or the counts could leave a width untested while the comparison below still
        // passed.
        std::set<std::size_t> widths;
        for (const auto& bin : scale.getBins())
            widths.insert (bin.weights.size());
        for (const std::size_t width : c.widths)
            EXPECT_EQ (widths.count (width), 1u) << "no bin of " << width << " weights";
        EXPECT_GE (longestPairRun (scale), 20u);

        audio::Signal32 input (2, c.sourceBins);
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < c.sourceBins; ++n)
                input.getWritePointer (channel)[n] = static_cast<float> (std::sin (0.37 * n + channel) * 3.0
                                                                         + 0.1 * std::cos (n * 1.1));
        // Zeros of both signs in every region: a sum started at 0 gives +0 where the products are -0.
        for (int n = 0; n + 1 < c.sourceBins; n += c.sourceBins / 7)
        {
            // Two adjacent negative zeros, so an interpolating pair that covers them has -0 in
            // both products and its sum must stay -0.
            input.getWritePointer (0)[n] = -0.0f;
            input.getWritePointer (0)[n + 1] = -0.0f;
            input.getWritePointer (1)[n] = 0.0f;
        }

        audio::Signal32 output (2, c.targetBins);
        scale.apply (input, output);
        for (int channel = 0; channel < 2; ++channel)
            for (int t = 0; t < c.targetBins; ++t)
            {
                const MapScale::Bin& bin = scale.getBins()[static_cast<std::size_t> (t)];
                // Stays +0 for an empty bin, for which the dot product is not called.
                float expected = 0.0f;
                if (! bin.weights.empty())
                {
                    ASSERT_EQ (platform::dotProduct (bin.weights.data(), input.getReadPointer (channel) + bin.firstSourceIndex,
                                                     static_cast<int> (bin.weights.size()), expected),
                               platform::VectorStatus::ok);
                }
                // Exact equality is intended, with no tolerance for a different order of summing.
                // It treats -0 and +0 as equal, so the sign bit is compared separately.
                ASSERT_EQ (output.getReadPointer (channel)[t], expected) << "channel " << channel << ", bin " << t;
                ASSERT_EQ (std::signbit (output.getReadPointer (channel)[t]), std::signbit (expected))
                    << "channel " << channel << ", bin " << t;
            }
    }
}

TEST (MapScaleTest, ApplyToRowHandsEachBinsSumToTheFinish)
{
    MapScale scale;
    scale.build (8, 2, identity);
    const float source[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    float target[2] = {};
    // The callback receives the target index and the weighted sum, and its return value is what
    // gets stored: 1.5 * 10 = 15 in bin 0 and 5 * 11 = 55 in bin 1.
    scale.applyToRow (source, target, [] (int c, float value) { return value * static_cast<float> (c + 10); });
    EXPECT_FLOAT_EQ (target[0], 1.5f * 10.0f);
    EXPECT_FLOAT_EQ (target[1], 5.0f * 11.0f);
}

TEST (MapScaleTest, EmptyInputGivesEmptyOutput)
{
    MapScale scale;
    scale.build (4, 8, identity);
    EXPECT_TRUE (scale.apply (audio::Signal32()).isEmpty());
    // Two channels without samples count as empty too, so the mismatch with the 4 source bins does
    // not throw.
    EXPECT_TRUE (scale.apply (audio::Signal32 (2, 0)).isEmpty());

    // Filled with 7 to show that an empty input leaves the caller's output as it was instead of
    // clearing it.
    audio::Signal32 output (1, 8, 7.0f);
    scale.apply (audio::Signal32(), output);
    EXPECT_EQ (output.getReadPointer (0)[0], 7.0f);
}

TEST (MapScaleTest, SizesThatWouldReadOrWritePastTheRowsAreRefused)
{
    MapScale scale;
    scale.build (8, 4, identity);
    audio::Signal32 output (2, 4);
    audio::Signal32 shortOutput (1, 3);
    // One sample short of the 8 sources. The next two calls fail on the output side: 3 samples for
    // 4 target bins, then 3 channels into 2.
    EXPECT_THROW (scale.apply (audio::Signal32 (1, 7, 1.0f)), std::invalid_argument);
    EXPECT_THROW (scale.apply (audio::Signal32 (1, 8, 1.0f), shortOutput), std::invalid_argument);
    EXPECT_THROW (scale.apply (audio::Signal32 (3, 8, 1.0f), output), std::invalid_argument);
    // The same output is accepted once channels and samples match exactly.
    EXPECT_NO_THROW (scale.apply (audio::Signal32 (2, 8, 1.0f), output));
}

TEST (MapScaleTest, RebuildReplacesTheBins)
{
    MapScale scale;
    scale.build (8, 2, identity);
    // Grows from 2 bins to 8, so bins left over or appended would show in the count.
    scale.build (4, 8, identity);
    EXPECT_EQ (scale.getNumBins(), 8);
    EXPECT_EQ (scale.getSourceCount(), 4);
    // A target count of zero is accepted and leaves no bins from the previous build.
    scale.build (4, 0, identity);
    EXPECT_EQ (scale.getNumBins(), 0);
}

} // namespace
} // namespace kelm
