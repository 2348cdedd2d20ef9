/*
 * Replaces the global new and delete and the C library's aligned_alloc, so that the allocations
 * made by a stretch of code can be counted. The replacements go through a few helpers and add to
 * per-thread counters while at least one AllocationGuard lives on that thread. A guard notes the
 * counters when it is made, and its getters return the growth since then; the aligned count that
 * is not tied to a thread comes from the platform layer instead.
 */
#include "tests/support/AllocationGuard.h"

#include "platform/vector/AlignedMemory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisation: reading them inside operator new never
// allocates or runs an initialiser.
thread_local int activeGuards = 0;
// These totals are never reset; guards only subtract from them, so guards can nest. If an inner
// guard starts at 2 and one more new follows, it reports 1, while an outer guard that started at 0
// reports 3.
thread_local std::int64_t newCalls = 0;
thread_local std::int64_t alignedCallsOnThisThread = 0;

void countAllocation() noexcept
{
    if (activeGuards > 0)
        ++newCalls;
}

void* allocateOrNull (std::size_t size) noexcept
{
    countAllocation();
    // malloc (0) may return null, which allocateOrThrow would take for a failure, so an empty
    // request asks for one byte.
    return std::malloc (size == 0 ? 1 : size);
}

/** An aligned block from the C library's own aligned allocator, which the replacement of
    aligned_alloc below does not count. */
void* allocateAlignedUncounted (std::size_t align, std::size_t size) noexcept
{
    void* block = nullptr;
    // posix_memalign rejects alignments smaller than a pointer, so a request for 4 becomes 8 where
    // pointers have 8 bytes.
    align = std::max (align, sizeof (void*));
    return posix_memalign (&block, align, std::max<std::size_t> (size, 1)) == 0 ? block : nullptr;
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    countAllocation();
    // Going past the replaced aligned_alloc keeps an aligned new out of the aligned counter: it
    // counts once, as a new.
    return allocateAlignedUncounted (static_cast<std::size_t> (alignment), size);
}

void* allocateOrThrow (std::size_t size)
{
    if (auto* block = allocateOrNull (size))
        return block;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* block = allocateAlignedOrNull (size, alignment))
        return block;
    throw std::bad_alloc();
}
} // namespace

// The vector library's aligned blocks come from aligned_alloc: replaced here so that they are
// counted on the thread that asks for them (the process-wide count also sees worker threads).
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    // Counts the request even if it then fails, as countAllocation does for new.
    if (activeGuards > 0)
        ++alignedCallsOnThisThread;
    return allocateAlignedUncounted (alignment, size);
}

// The replacements of the global allocation functions; every delete frees with free, which
// matches both malloc and aligned_alloc.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, alignment);
}

void operator delete (void* block) noexcept
{
    std::free (block);
}
void operator delete[] (void* block) noexcept
{
    std::free (block);
}
void operator delete (void* block, std::size_t) noexcept
{
    std::free (block);
}
void operator delete[] (void* block, std::size_t) noexcept
{
    std::free (block);
}
void operator delete (void* block, const std::nothrow_t&) noexcept
{
    std::free (block);
}
void operator delete[] (void* block, const std::nothrow_t&) noexcept
{
    std::free (block);
}
void operator delete (void* block, std::align_val_t) noexcept
{
    std::free (block);
}
void operator delete[] (void* block, std::align_val_t) noexcept
{
    std::free (block);
}
void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    std::free (block);
}
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept
{
    std::free (block);
}
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (block);
}
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (block);
}

namespace kelm::test
{

// The counters are thread-local, so a guard must be read and destroyed on the thread that made it;
// elsewhere the differences would mix two threads' totals.
AllocationGuard::AllocationGuard() noexcept
    : newCountAtStart (newCalls),
      alignedCountAtStart (platform::getAlignedAllocationCount()),
      threadAlignedCountAtStart (alignedCallsOnThisThread)
{
    ++activeGuards;
}

AllocationGuard::~AllocationGuard()
{
    // A count rather than a flag, so the end of an inner guard leaves the outer one counting.
    --activeGuards;
}

std::int64_t AllocationGuard::getNewCount() const noexcept
{
    return newCalls - newCountAtStart;
}

std::int64_t AllocationGuard::getAlignedCount() const noexcept
{
    return platform::getAlignedAllocationCount() - alignedCountAtStart;
}

std::int64_t AllocationGuard::getAlignedCountOnThisThread() const noexcept
{
    return alignedCallsOnThisThread - threadAlignedCountAtStart;
}

} // namespace kelm::test
