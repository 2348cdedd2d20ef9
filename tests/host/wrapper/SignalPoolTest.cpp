/*
 * Pins down when the pool may hand out a signal again: a buffer shared by a living Signal32 copy
 * is skipped, a released one is reused, and growth happens only when no buffer fits. The pointer
 * from getData() identifies a buffer, so comparing pointers shows which one was chosen. An
 * AllocationGuard created after the set-up counts allocations in the stretch that must make none.
 */
#include "host/wrapper/SignalPool.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

TEST (SignalPool, HandsOutOnlySignalsNobodyElseHolds)
{
    SignalPool pool;
    pool.prepare (2, 2, 64, 4);

    // Copying into a value shares the buffer and so holds it; binding a reference, as below, does
    // not.
    audio::Signal32 heldElsewhere = pool.acquire (2, 64);
    const auto* firstBuffer = heldElsewhere.getData().get();

    const AllocationGuard guard;
    auto& second = pool.acquire (2, 32);
    EXPECT_NE (second.getData().get(), firstBuffer);
    EXPECT_EQ (second.getNumSamples(), 32);
    EXPECT_EQ (second.getNumChannels(), 2);

    // Writing to a signal the pool handed out never copies it.
    second.getWritePointer (0)[0] = 1.0f;
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST (SignalPool, ReusesABufferOnceItIsReleased)
{
    SignalPool pool;
    pool.prepare (1, 1, 16, 2);

    const auto* buffer = pool.acquire (1, 16).getData().get();
    {
        const audio::Signal32 share = pool.acquire (1, 16);
        EXPECT_EQ (share.getData().get(), buffer);
    }

    // The share is gone by now, and 8 samples fit the 16-sample buffer.
    const AllocationGuard guard;
    EXPECT_EQ (pool.acquire (1, 8).getData().get(), buffer);
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST (SignalPool, GrowsWhenEveryBufferIsHeldOrTooSmall)
{
    SignalPool pool;
    pool.prepare (1, 1, 16, 2);

    const audio::Signal32 held = pool.acquire (1, 16);
    // Being a reference, this leaves its buffer free, so the 1000-sample request below can replace
    // it and the count stays at 2.
    const auto& extra = pool.acquire (1, 16);
    EXPECT_NE (extra.getData().get(), held.getData().get());
    EXPECT_EQ (pool.getNumSignals(), 2);

    // Larger than any buffer: a free one is replaced by a larger one.
    const auto& larger = pool.acquire (1, 1000);
    EXPECT_EQ (larger.getNumSamples(), 1000);
    EXPECT_GE (larger.getData()->getNumSamples(), 1000);
    EXPECT_EQ (pool.getNumSignals(), 2);
}

} // namespace
} // namespace kelm::test
