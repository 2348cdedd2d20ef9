/*
 * Exercises the aligned allocator by using its blocks and by watching its two counters, one of all
 * allocations and one of live blocks. Tests with counters read them first and compare against that
 * reading, so blocks counted earlier do not matter. Raw blocks go back through freeAligned, while
 * an aligned array gives its block back when it leaves scope.
 */
#include "platform/vector/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace kelm::platform
{
namespace
{

bool isAligned (const void* block)
{
    return reinterpret_cast<std::uintptr_t> (block) % vectorAlignment == 0;
}

TEST (AlignedMemoryTest, BlocksAreAlignedAndUsableForEverySize)
{
    for (const std::size_t numBytes : { 1u, 3u, 63u, 64u, 65u, 1000u, 1u << 20 })
    {
        void* block = allocateAligned (numBytes);
        ASSERT_NE (block, nullptr) << numBytes;
        EXPECT_TRUE (isAligned (block)) << numBytes;
        std::memset (block, 0xAB, numBytes); // the whole request is writable
        freeAligned (block);
    }
}

TEST (AlignedMemoryTest, ZeroBytesAndAbsurdSizesGiveNullWithoutCounting)
{
    const auto before = getAlignedAllocationCount();
    // A refused request gives null and must leave the allocation count where it was, so only
    // blocks really handed out are counted.
    EXPECT_EQ (allocateAligned (0), nullptr);
    EXPECT_EQ (allocateAligned (std::size_t (1) << 41), nullptr);
    EXPECT_EQ (allocateAligned (SIZE_MAX), nullptr);
    EXPECT_EQ (getAlignedAllocationCount(), before);
    freeAligned (nullptr); // does nothing
}

TEST (AlignedMemoryTest, CountersFollowAllocationAndRelease)
{
    const auto allocatedBefore = getAlignedAllocationCount();
    const auto liveBefore = getLiveAlignedBlockCount();

    void* first = allocateAligned (128);
    void* second = allocateAligned (16);
    EXPECT_EQ (getAlignedAllocationCount(), allocatedBefore + 2);
    EXPECT_EQ (getLiveAlignedBlockCount(), liveBefore + 2);

    freeAligned (first);
    freeAligned (second);
    // Releasing lowers only the live count; the total keeps both allocations.
    EXPECT_EQ (getAlignedAllocationCount(), allocatedBefore + 2);
    EXPECT_EQ (getLiveAlignedBlockCount(), liveBefore);
}

TEST (AlignedMemoryTest, AlignedArrayOwnsItsBlock)
{
    const auto liveBefore = getLiveAlignedBlockCount();
    {
        auto samples = makeAlignedArray<double> (9);
        ASSERT_NE (samples, nullptr);
        EXPECT_TRUE (isAligned (samples.get()));
        // Index 8 is the last of nine doubles and starts at byte 64.
        samples[8] = 1.5;
        EXPECT_EQ (getLiveAlignedBlockCount(), liveBefore + 1);

        EXPECT_EQ (makeAlignedArray<float> (0), nullptr);
        EXPECT_EQ (makeAlignedArray<double> (SIZE_MAX / 4), nullptr); // count x size overflows
    }
    EXPECT_EQ (getLiveAlignedBlockCount(), liveBefore);
}

} // namespace
} // namespace kelm::platform
