/*
 * Checks the double-precision signal: row padding, filling on construction, copy-on-write and
 * narrowing to Signal32. As with Signal32, asking a shared signal for a write pointer detaches it,
 * and further writes then reuse the private buffer.
 */
#include "framework/signal/Signal64.h"

#include "platform/vector/AlignedMemory.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

TEST (Signal64Test, RowsArePaddedToEightDoubles)
{
    const Signal64 signal (1, 9);
    // A 64-byte block holds eight doubles, so 9 samples need two blocks and 8 need one.
    EXPECT_EQ (signal.getStride(), 16);
    EXPECT_EQ (Signal64 (2, 8).getStride(), 8);
    EXPECT_TRUE (Signal64 (3, 0).isEmpty());
}

TEST (Signal64Test, ValueConstructionFillsEveryChannel)
{
    const Signal64 signal (3, 5, -0.125);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (rowOf (signal, c), std::vector<double> (5, -0.125)) << c;
}

TEST (Signal64Test, CopiesShareUntilAWrite)
{
    const Signal64 original (2, 4, 1.0);
    Signal64 copy = original;
    EXPECT_EQ (copy.getData(), original.getData());

    copy.getWritePointer (1)[2] = 7.0;
    EXPECT_NE (copy.getData(), original.getData());
    EXPECT_EQ (rowOf (original, 1), std::vector<double> (4, 1.0));
    EXPECT_EQ (rowOf (copy, 1), (std::vector<double> { 1, 1, 7, 1 }));

    // The copy already owns its buffer alone after the first write, so a second one must not
    // allocate.
    const auto before = platform::getAlignedAllocationCount();
    copy.getWritePointer (0)[0] = 3.0;
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
}

TEST (Signal64Test, ConversionToFloatRoundsToNearest)
{
    Signal64 wide (1, 3);
    double* row = wide.getWritePointer (0);
    row[0] = 0.1;
    // Neighbouring floats just above 1 are about 1.2e-7 apart, so the additional 1.0e-10 rounds
    // away.
    row[1] = 1.0 + 1.0e-10;
    row[2] = -1.0e300; // beyond float: infinity
    const Signal32 narrow = wide.toSignal32();
    ASSERT_EQ (narrow.getNumSamples(), 3);
    EXPECT_EQ (narrow.getReadPointer (0)[0], 0.1f);
    EXPECT_EQ (narrow.getReadPointer (0)[1], 1.0f);
    EXPECT_TRUE (std::isinf (narrow.getReadPointer (0)[2]));

    // Converting no samples still carries the channel count over.
    const Signal32 empty = Signal64 (2, 0).toSignal32();
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_TRUE (empty.isEmpty());
}

} // namespace
} // namespace kelm::audio
