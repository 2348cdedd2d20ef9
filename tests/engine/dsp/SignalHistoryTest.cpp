#include "engine/dsp/SignalHistory.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::audio::signal_history_test
{
namespace
{

/** numChannels x count, channel c sample i = first + i + 1000 c. */
Signal32 ramp (int numChannels, int count, float first)
{
    Signal32 signal (numChannels, count);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < count; ++i)
            signal.getWritePointer (c)[i] = first + static_cast<float> (i) + 1000.0f * static_cast<float> (c);
    return signal;
}

std::vector<float> row (const Signal32& signal, int channel)
{
    return { signal.getReadPointer (channel), signal.getReadPointer (channel) + signal.getNumSamples() };
}

TEST (SignalHistoryTest, AsAQueuePiecesSilenceAndReadsAtAnAgeFollowTheStreamAcrossTheWrap)
{
    // The way a reader keeps its own unread count: silence, then a block written in two pieces,
    // then the oldest unread samples read by their age, with the ring wrapping in between.
    SignalHistory history;
    history.allocate (2, 10);
    const Signal32 block = ramp (2, 8, 1.0f); // 1..8 and 1001..1008
    Signal32 oldest (2, 5);

    const test::AllocationGuard guard;
    history.writeSilence (4);
    history.write (block, 0, 3);
    history.write (block, 3, 5); // 12 written into 10: the oldest two zeros are gone
    history.copyBeforeNewest (10, oldest);
    EXPECT_EQ (guard.getAllocationCount(), 0);

    EXPECT_EQ (history.getNumSamples(), 10);
    EXPECT_EQ (row (oldest, 0), (std::vector<float> { 0, 0, 1, 2, 3 }));
    EXPECT_EQ (row (oldest, 1), (std::vector<float> { 0, 0, 1001, 1002, 1003 }));

    Signal32 middle (2, 3);
    history.copyBeforeNewest (6, middle);
    EXPECT_EQ (row (middle, 0), (std::vector<float> { 3, 4, 5 }));

    // More asked than the age allows: only age samples are copied, the rest stays as it was.
    Signal32 newest (2, 4);
    newest.fill (-1.0f, 0);
    history.copyBeforeNewest (2, newest);
    EXPECT_EQ (row (newest, 0), (std::vector<float> { 7, 8, -1, -1 }));
}

} // namespace
} // namespace kelm::audio::signal_history_test
