#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace kelm::platform
{

/** Every block starts on a 64-byte boundary: a cache line, and the widest vector register. */
constexpr std::size_t vectorAlignment = 64;

/** A new block of numBytes, 64-byte aligned and not cleared. 0 bytes, a failed allocation or a
    request beyond any sensible audio buffer (1 TiB) gives null. Allocates: never call it from
    the audio thread. */
void* allocateAligned (std::size_t numBytes) noexcept;

/** Returns a block from allocateAligned; null does nothing. */
void freeAligned (void* block) noexcept;

/** Blocks handed out by allocateAligned since the process started; tests compare two readings
    to prove that a piece of code allocated nothing. */
std::int64_t getAlignedAllocationCount() noexcept;

/** Blocks handed out and not yet freed. */
std::int64_t getLiveAlignedBlockCount() noexcept;

struct AlignedDeleter
{
    void operator() (void* block) const noexcept { freeAligned (block); }
};

/** Owner of an aligned array of trivially constructible elements. */
template <typename T>
using AlignedArray = std::unique_ptr<T[], AlignedDeleter>;

/** An aligned array of count elements, not cleared; null when count is 0 or allocation fails.
    Allocates. */
template <typename T>
AlignedArray<T> makeAlignedArray (std::size_t count) noexcept
{
    static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                   "aligned arrays hold plain numbers; their elements are never constructed");
    if (count > SIZE_MAX / sizeof (T))
        return {};
    return AlignedArray<T> (static_cast<T*> (allocateAligned (count * sizeof (T))));
}

} // namespace kelm::platform
