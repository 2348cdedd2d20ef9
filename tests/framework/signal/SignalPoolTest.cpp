#include "framework/signal/SignalPool.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace kelm::audio
{
namespace
{

const void* bufferOf (const Signal32& signal)
{
    return signal.getData().get();
}

TEST (SignalPoolTest, HandsOutOnlySignalsNobodyElseHolds)
{
    SignalPool pool;
    pool.prepare (2, 2, 64, 4);

    Signal32 heldElsewhere = pool.acquire (2, 64);
    const auto* firstBuffer = bufferOf (heldElsewhere);

    const kelm::test::AllocationGuard guard;
    auto& second = pool.acquire (2, 32);
    EXPECT_NE (bufferOf (second), firstBuffer);
    EXPECT_EQ (second.getNumSamples(), 32);
    EXPECT_EQ (second.getNumChannels(), 2);

    // Writing to a signal the pool handed out never copies it.
    second.getWritePointer (0)[0] = 1.0f;
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST (SignalPoolTest, ReusesABufferOnceItIsReleased)
{
    SignalPool pool;
    pool.prepare (1, 1, 16, 2);

    const auto* buffer = bufferOf (pool.acquire (1, 16));
    {
        const Signal32 share = pool.acquire (1, 16);
        EXPECT_EQ (bufferOf (share), buffer);
    }

    const kelm::test::AllocationGuard guard;
    EXPECT_EQ (bufferOf (pool.acquire (1, 8)), buffer);
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST (SignalPoolTest, GrowsWhenEveryBufferIsHeldOrTooSmall)
{
    SignalPool pool;
    pool.prepare (1, 1, 16, 2);

    const Signal32 held = pool.acquire (1, 16);
    const auto& extra = pool.acquire (1, 16);
    EXPECT_NE (bufferOf (extra), bufferOf (held));
    EXPECT_EQ (pool.getNumSignals(), 2);

    // Larger than any buffer: a free one is replaced by a larger one.
    const auto& larger = pool.acquire (1, 1000);
    EXPECT_EQ (larger.getNumSamples(), 1000);
    EXPECT_GE (larger.getData()->getNumSamples(), 1000);
    EXPECT_EQ (pool.getNumSignals(), 2);
}

TEST (SignalPoolTest, AnUnpreparedPoolGrowsToAQueuesNeedThenAllocatesNothing)
{
    SignalPool pool;
    Signal32 held = pool.acquire (2, 64); // as a queue holds a pushed chunk
    const Signal32& other = pool.acquire (2, 64);
    EXPECT_NE (bufferOf (other), bufferOf (held));
    EXPECT_EQ (other.getNumChannels(), 2);
    EXPECT_EQ (other.getNumSamples(), 64);

    // Once let go of, both are reused, and a steady stream allocates nothing.
    const void* heldBuffer = bufferOf (held);
    held = Signal32();
    kelm::test::AllocationGuard guard;
    bool reusedHeld = false;
    for (int i = 0; i < 4; ++i)
        reusedHeld = reusedHeld || bufferOf (pool.acquire (2, 48)) == heldBuffer;
    EXPECT_EQ (guard.getThreadAllocationCount(), 0);
    EXPECT_TRUE (reusedHeld);
}

TEST (SignalPoolTest, PrefersAFreeBufferThatHasTheRoom)
{
    // The search starts at the small buffer, but the large one serves without growing anything.
    SignalPool pool;
    Signal32 small = pool.acquire (1, 10);
    Signal32 large = pool.acquire (1, 1000);
    const void* largeBuffer = bufferOf (large);
    small = Signal32();
    large = Signal32();

    kelm::test::AllocationGuard guard;
    const Signal32& signal = pool.acquire (1, 500);
    EXPECT_EQ (guard.getThreadAllocationCount(), 0);
    EXPECT_EQ (bufferOf (signal), largeBuffer);
    EXPECT_EQ (signal.getNumSamples(), 500);
}

} // namespace
} // namespace kelm::audio
