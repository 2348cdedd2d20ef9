#include "engine/dsp/ChannelMatrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::audio
{
namespace
{

std::vector<float> row (const Signal32& signal, int channel)
{
    return { signal.getReadPointer (channel), signal.getReadPointer (channel) + signal.getNumSamples() };
}

struct MatrixCase
{
    MatrixOrder order;
    std::vector<float> weights;
};

TEST (ChannelMatrixTest, EachOrderRoutesTheSameMatrixAndSkipsWeightsAtOrBelowZero)
{
    // Weights (destination, source): d0 = 0.5 s0; d1 = 2 s1; d2 = s0, with s1's -1 routing nothing.
    const std::vector<MatrixCase> cases {
        { MatrixOrder::destinationMajor, { 0.5f, 0.0f, 0.0f, 2.0f, 1.0f, -1.0f } },
        { MatrixOrder::sourceMajor, { 0.5f, 0.0f, 1.0f, 0.0f, 2.0f, -1.0f } },
    };

    Signal32 source (2, 2);
    source.getWritePointer (0)[0] = 1.0f;
    source.getWritePointer (0)[1] = 2.0f;
    source.getWritePointer (1)[0] = 10.0f;
    source.getWritePointer (1)[1] = 20.0f;

    for (const auto& matrixCase : cases)
    {
        SCOPED_TRACE (static_cast<int> (matrixCase.order));
        // Stale samples in a larger work signal: cleared, and its buffer is kept.
        Signal32 destination (4, 8, 7.0f);
        const auto* const buffer = destination.getData().get(); // not held: a second owner would force a copy
        mixThroughMatrix (source, matrixCase.weights, matrixCase.order, 3, destination);

        EXPECT_EQ (destination.getData().get(), buffer);
        ASSERT_EQ (destination.getNumChannels(), 3);
        ASSERT_EQ (destination.getNumSamples(), 2);
        EXPECT_EQ (row (destination, 0), (std::vector<float> { 0.5f, 1.0f }));
        EXPECT_EQ (row (destination, 1), (std::vector<float> { 20.0f, 40.0f }));
        EXPECT_EQ (row (destination, 2), (std::vector<float> { 1.0f, 2.0f }));
    }
}

} // namespace
} // namespace kelm::audio
