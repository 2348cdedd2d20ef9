#include "engine/dsp/SignalChunkPool.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace kelm::audio
{
namespace
{

const void* bufferOf (const Signal32& chunk)
{
    return chunk.getData().get();
}

TEST (SignalChunkPoolTest, HandsOutOnlyChunksNothingElseHolds)
{
    SignalChunkPool pool;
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

TEST (SignalChunkPoolTest, PrefersAFreeChunkThatHasTheRoom)
{
    // The search starts at the small chunk, but the large one serves without growing anything.
    SignalChunkPool pool;
    Signal32 small = pool.acquire (1, 10);
    Signal32 large = pool.acquire (1, 1000);
    const void* largeBuffer = bufferOf (large);
    small = Signal32();
    large = Signal32();

    kelm::test::AllocationGuard guard;
    const Signal32& chunk = pool.acquire (1, 500);
    EXPECT_EQ (guard.getThreadAllocationCount(), 0);
    EXPECT_EQ (bufferOf (chunk), largeBuffer);
    EXPECT_EQ (chunk.getNumSamples(), 500);
}

} // namespace
} // namespace kelm::audio
