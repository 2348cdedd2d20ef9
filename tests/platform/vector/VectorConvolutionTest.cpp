#include "platform/vector/VectorConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

std::vector<float> makeWave (int count, float rate)
{
    std::vector<float> values (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)] = std::sin (rate * static_cast<float> (i)) * 0.5f + 0.1f;
    return values;
}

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
            const auto source = makeWave (count + tapCount - 1, 0.37f);
            const auto taps = makeWave (tapCount, 1.3f);
            std::vector<float> set (static_cast<std::size_t> (count), 99.0f);
            std::vector<float> added (static_cast<std::size_t> (count), 0.25f);
            ASSERT_EQ (slidingDotProducts (source.data(), taps.data(), tapCount, set.data(), count), VectorStatus::ok);
            ASSERT_EQ (addSlidingDotProducts (source.data(), taps.data(), tapCount, added.data(), count), VectorStatus::ok);
            for (int k = 0; k < count; ++k)
            {
                const double expected = slidingDot (source, taps, k);
                const double tolerance = 1.0e-6 * tapCount;
                EXPECT_NEAR (set[static_cast<std::size_t> (k)], expected, tolerance) << count << " " << tapCount << " " << k;
                EXPECT_NEAR (added[static_cast<std::size_t> (k)], 0.25 + expected, tolerance) << count << " " << tapCount << " " << k;
            }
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
}

} // namespace
} // namespace kelm::platform
