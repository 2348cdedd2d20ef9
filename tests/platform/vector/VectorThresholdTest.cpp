/*
 * Checks the threshold functions on five fixed samples, comparing the whole output after a
 * successful call and the status after a bad one. The level comes before its replacement value in
 * the arguments, and the two-sided form takes the lower pair first.
 */
#include "platform/vector/VectorThreshold.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::platform
{
namespace
{

// Holds 0.5 and -0.5, which are exact in float and equal some of the levels used below.
const std::vector<float> samples { 0.2f, 0.7f, -0.9f, 0.5f, -0.5f };

TEST (VectorThresholdTest, GreaterThanReplacesOnlyValuesAboveTheLevel)
{
    std::vector<float> dest (samples.size());
    EXPECT_EQ (thresholdGreaterThan (samples.data(), dest.data(), 5, 0.5f, 0.5f), VectorStatus::ok);
    EXPECT_EQ (dest, (std::vector<float> { 0.2f, 0.5f, -0.9f, 0.5f, -0.5f }));

    // A replacement unlike the level shows which samples were changed: 0.2, 0.7 and 0.5 lie above
    // 0 and become 9.
    EXPECT_EQ (thresholdGreaterThan (samples.data(), dest.data(), 5, 0.0f, 9.0f), VectorStatus::ok);
    EXPECT_EQ (dest, (std::vector<float> { 9, 9, -0.9f, 9, -0.5f }));
}

TEST (VectorThresholdTest, LessThanReplacesOnlyValuesBelowTheLevel)
{
    std::vector<float> dest = samples;
    // Source and destination are the same buffer, so this also covers work in place.
    EXPECT_EQ (thresholdLessThan (dest.data(), dest.data(), 5, -0.5f, -0.5f), VectorStatus::ok);
    EXPECT_EQ (dest, (std::vector<float> { 0.2f, 0.7f, -0.5f, 0.5f, -0.5f }));
}

TEST (VectorThresholdTest, LessGreaterClipsBothSides)
{
    std::vector<float> dest (samples.size());
    EXPECT_EQ (thresholdLessGreater (samples.data(), dest.data(), 5, -0.6f, -1.0f, 0.6f, 1.0f), VectorStatus::ok);
    EXPECT_EQ (dest, (std::vector<float> { 0.2f, 1.0f, -1.0f, 0.5f, -0.5f }));

    // The lower level 0.6 lies above the upper level -0.6, which is refused.
    EXPECT_EQ (thresholdLessGreater (samples.data(), dest.data(), 5, 0.6f, 0.0f, -0.6f, 0.0f), VectorStatus::thresholdError);
}

TEST (VectorThresholdTest, BadArgumentsFail)
{
    std::vector<float> dest (5, 3.0f);
    EXPECT_EQ (thresholdGreaterThan (samples.data(), dest.data(), 0, 0, 0), VectorStatus::sizeError);
    EXPECT_EQ (thresholdLessThan (nullptr, dest.data(), 5, 0, 0), VectorStatus::nullPointerError);
    EXPECT_EQ (thresholdLessGreater (samples.data(), nullptr, 5, 0, 0, 1, 1), VectorStatus::nullPointerError);
    // The calls that were given dest must fail before writing to it.
    EXPECT_EQ (dest, std::vector<float> (5, 3.0f));
}

} // namespace
} // namespace kelm::platform
