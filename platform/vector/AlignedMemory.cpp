#include "platform/vector/AlignedMemory.h"

#include <atomic>
#include <cstdlib>

namespace kelm::platform
{
namespace
{
// No audio buffer comes near this; larger requests are refused before they reach the allocator,
// whose behaviour for absurd sizes differs between the C library and the sanitizers.
constexpr std::size_t maximumBlockBytes = std::size_t (1) << 40;

std::atomic<std::int64_t> allocationCount { 0 };
std::atomic<std::int64_t> liveBlockCount { 0 };
} // namespace

void* allocateAligned (std::size_t numBytes) noexcept
{
    if (numBytes == 0 || numBytes > maximumBlockBytes)
        return nullptr;

    // aligned_alloc wants the size to be a whole number of alignment units.
    const auto roundedBytes = (numBytes + vectorAlignment - 1) / vectorAlignment * vectorAlignment;
    void* block = std::aligned_alloc (vectorAlignment, roundedBytes);
    if (block != nullptr)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        liveBlockCount.fetch_add (1, std::memory_order_relaxed);
    }
    return block;
}

void freeAligned (void* block) noexcept
{
    if (block == nullptr)
        return;
    liveBlockCount.fetch_sub (1, std::memory_order_relaxed);
    std::free (block);
}

std::int64_t getAlignedAllocationCount() noexcept
{
    return allocationCount.load (std::memory_order_relaxed);
}

std::int64_t getLiveAlignedBlockCount() noexcept
{
    return liveBlockCount.load (std::memory_order_relaxed);
}

} // namespace kelm::platform
