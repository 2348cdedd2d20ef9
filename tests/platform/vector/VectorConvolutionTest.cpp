/*
 * Checks sliding dot products, where result k is the sum of source[k + t] * taps[t], in a form
 * that overwrites dest and one that adds to it. Accuracy is judged against a double precision
 * loop. The other comparisons are bit for bit: one long call against calls of eight, and several
 * rows together against each row alone, in each available kernel table. This matters because
 * callers may split the same work differently and must still get identical output.
 */
#include "platform/vector/VectorConvolution.h"

#include "platform/vector/VectorKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelm::platform
{
namespace
{

// A sine with a small offset, repeatable for a given rate, so rows with different rates hold
// different data.
std::vector<float> makeWave (int count, float rate)
{
    std::vector<float> values (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)] = std::sin (rate * static_cast<float> (i)) * 0.5f + 0.1f;
    return values;
}

// Comparing the bits is stricter than comparing floats: it tells 0 from -0, and it lets equal NaNs
// match.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// The taps run forward along the source and are not reversed, so a caller wanting a true
// convolution has to pass them reversed.
double slidingDot (const std::vector<float>& source, const std::vector<float>& taps, int k)
{
    double sum = 0.0;
    for (std::size_t t = 0; t < taps.size(); ++t)
        sum += static_cast<double> (source[static_cast<std::size_t> (k) + t]) * taps[t];
    return sum;
}

TEST (VectorConvolutionTest, EveryPositionIsItsDotProductWithTheTaps)
{
    // Counts around the groups of eight results and tap counts odd and even, one to many.
    for (const int count : { 1, 7, 8, 9, 16, 23, 64 })
        for (const int tapCount : { 1, 2, 3, 17, 128 })
        {
            // The last position starts at count - 1 and reads tapCount values, so the source needs
            // count + tapCount - 1 of them: 9 results with 17 taps take 25.
            const auto source = makeWave (count + tapCount - 1, 0.37f);
            const auto taps = makeWave (tapCount, 1.3f);
            // The two fillings tell the forms apart: 99 must disappear from the overwriting one,
            // and 0.25 must remain in the adding one.
            std::vector<float> set (static_cast<std::size_t> (count), 99.0f);
            std::vector<float> added (static_cast<std::size_t> (count), 0.25f);
            ASSERT_EQ (slidingDotProducts (source.data(), taps.data(), tapCount, set.data(), count), VectorStatus::ok);
            ASSERT_EQ (addSlidingDotProducts (source.data(), taps.data(), tapCount, added.data(), count), VectorStatus::ok);
            for (int k = 0; k < count; ++k)
            {
                const double expected = slidingDot (source, taps, k);
                // Rounding errors build up with the number of terms, so the tolerance grows with
                // the taps, to 1.28e-4 for 128.
                const double tolerance = 1.0e-6 * tapCount;
                EXPECT_NEAR (set[static_cast<std::size_t> (k)], expected, tolerance) << count << " " << tapCount << " " << k;
                EXPECT_NEAR (added[static_cast<std::size_t> (k)], 0.25 + expected, tolerance)
                    << count << " " << tapCount << " " << k;
            }
        }
}

// However many results a call takes together, each is summed as in a call of eight: a block
// renders the same bits whatever groups its length falls into.
TEST (VectorConvolutionTest, ResultsInWiderGroupsHaveTheBitsOfGroupsOfEight)
{
    std::vector<const VectorKernels*> tables { &getBaselineKernels() };
    if (getAvx2FmaKernels() != nullptr)
        tables.push_back (getAvx2FmaKernels());

    // With this many terms, a different order of summation would very likely show in the last
    // bits.
    constexpr int tapCount = 128;
    for (const auto* table : tables)
        for (const int count : { 16, 24, 31, 48, 56, 64, 72 })
            for (const bool add : { false, true })
            {
                const auto source = makeWave (count + tapCount - 1, 0.41f);
                const auto taps = makeWave (tapCount, 1.7f);
                auto whole = makeWave (count, 2.3f);
                // Both outputs start from the same contents, which the adding form includes in its
                // result.
                auto inEights = whole;
                const auto kernel = add ? table->addSlidingDotProducts : table->slidingDotProducts;
                kernel (source.data(), taps.data(), tapCount, whole.data(), count);
                // Position start + j reads the source from start + j, so source and destination
                // advance together. The last call may be short: a count of 31 makes three calls of
                // 8 and one of 7.
                for (int start = 0; start < count; start += 8)
                    kernel (source.data() + start, taps.data(), tapCount, inEights.data() + start, std::min (8, count - start));
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ (bitsOf (whole[static_cast<std::size_t> (k)]), bitsOf (inEights[static_cast<std::size_t> (k)]))
                        << (table == &getBaselineKernels() ? "baseline" : "AVX2") << " count " << count << " add " << add << " k "
                        << k;
            }
}

// Rows side by side must be the rows one by one, bit for bit, in every build of the loops: the
// engine renders a block the same whichever way its direct convolution runs.
TEST (VectorConvolutionTest, RowsGiveTheSameBitsAsEachRowOnItsOwn)
{
    // The AVX2 table joins only when it is available; the baseline is tested in either case.
    std::vector<const VectorKernels*> tables { &getBaselineKernels() };
    if (getAvx2FmaKernels() != nullptr)
        tables.push_back (getAvx2FmaKernels());

    constexpr int rowCount = 5;
    for (const auto* table : tables)
        for (const int count : { 1, 2, 7, 8, 9, 15, 33, 40 })
            for (const int tapCount : { 1, 2, 3, 128 })
                for (const bool add : { false, true })
                    for (int rows = 1; rows <= rowCount; ++rows)
                    {
                        // Rows 0 and 1 share their source, as the outputs of a summed filter do.
                        std::vector<std::vector<float>> sources, taps, alone, together;
                        std::vector<const float*> sourceRows, tapRows;
                        std::vector<float*> destRows;
                        for (int row = 0; row < rows; ++row)
                        {
                            // Row 1 gets the values of row 0 in a buffer of its own; the other
                            // rows differ, so a mixed-up row would change the result.
                            sources.push_back (
                                makeWave (count + tapCount - 1, row == 1 ? 0.37f : 0.37f + 0.11f * static_cast<float> (row)));
                            taps.push_back (makeWave (tapCount, 1.3f + 0.2f * static_cast<float> (row)));
                            alone.push_back (makeWave (count, 2.1f + static_cast<float> (row)));
                        }
                        // The copy has to come before any kernel runs: with add set, both sides
                        // must begin with the same destination values.
                        together = alone;
                        for (int row = 0; row < rows; ++row)
                        {
                            const auto r = static_cast<std::size_t> (row);
                            sourceRows.push_back (sources[r].data());
                            tapRows.push_back (taps[r].data());
                            destRows.push_back (together[r].data());
                            (add ? table->addSlidingDotProducts : table->slidingDotProducts) (sources[r].data(), taps[r].data(),
                                                                                              tapCount, alone[r].data(), count);
                        }
                        // Here the choice between overwriting and adding is a flag, where the
                        // single-row form has two separate functions.
                        table->slidingDotProductRows (sourceRows.data(), tapRows.data(), tapCount, destRows.data(), rows, count,
                                                      add);
                        for (int row = 0; row < rows; ++row)
                            for (int k = 0; k < count; ++k)
                                ASSERT_EQ (bitsOf (together[static_cast<std::size_t> (row)][static_cast<std::size_t> (k)]),
                                           bitsOf (alone[static_cast<std::size_t> (row)][static_cast<std::size_t> (k)]))
                                    << (table == &getBaselineKernels() ? "baseline" : "AVX2") << " count " << count << " taps "
                                    << tapCount << " add " << add << " rows " << rows << " row " << row << " k " << k;
                    }
}

TEST (VectorConvolutionTest, BadArgumentsFailAndWriteNothing)
{
    std::vector<float> values (8, 1.0f);
    std::vector<float> dest (4, 7.0f);
    EXPECT_EQ (slidingDotProducts (values.data(), values.data(), 0, dest.data(), 4), VectorStatus::sizeError);
    EXPECT_EQ (slidingDotProducts (values.data(), values.data(), 2, dest.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (addSlidingDotProducts (nullptr, values.data(), 2, dest.data(), 4), VectorStatus::nullPointerError);
    EXPECT_EQ (addSlidingDotProducts (values.data(), values.data(), 2, nullptr, 4), VectorStatus::nullPointerError);
    EXPECT_EQ (dest, std::vector<float> (4, 7.0f));

    const float* sources[] { values.data(), values.data() };
    const float* missingSource[] { values.data(), nullptr };
    // Both rows write into one array, row 0 to its first two elements and row 1 to its last two,
    // so one comparison covers them.
    float* dests[] { dest.data(), dest.data() + 2 };
    EXPECT_EQ (slidingDotProductRows (sources, sources, 2, dests, 0, 2, false), VectorStatus::sizeError);
    EXPECT_EQ (slidingDotProductRows (sources, sources, 0, dests, 2, 2, true), VectorStatus::sizeError);
    EXPECT_EQ (slidingDotProductRows (sources, sources, 2, dests, 2, 0, true), VectorStatus::sizeError);
    // Only the second row's source is null. Since dest must stay untouched, the pointers of all
    // rows have to be checked before row 0 is written.
    EXPECT_EQ (slidingDotProductRows (missingSource, sources, 2, dests, 2, 2, true), VectorStatus::nullPointerError);
    EXPECT_EQ (slidingDotProductRows (sources, sources, 2, nullptr, 2, 2, false), VectorStatus::nullPointerError);
    EXPECT_EQ (dest, std::vector<float> (4, 7.0f));
    EXPECT_EQ (slidingDotProductRows (sources, sources, 2, dests, 2, 2, false), VectorStatus::ok);
    // Each result is 1 * 1 + 1 * 1 = 2, replacing the 7; had the call added instead, it would be
    // 9.
    EXPECT_EQ (dest, std::vector<float> (4, 2.0f));
}

} // namespace
} // namespace kelm::platform
