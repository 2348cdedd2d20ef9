#pragma once

#include <cstdint>

namespace kelm::test
{

/** Counts the allocations made on the constructing thread while the guard lives: every global
    operator new (all forms) and every aligned block of the platform's vector memory.

    Linking this file replaces the global operator new and delete of the test executable by thin
    forwarders to malloc and free that count while a guard is active on the calling thread; other
    threads (the framework's timer and message threads) are not counted. Aligned blocks are
    counted process-wide by getAlignedCount (keep other threads from making signals while a guard is
    active) and on the constructing thread alone by getAlignedCountOnThisThread. */
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    /** operator new calls on this thread since construction. */
    std::int64_t getNewCount() const noexcept;

    /** Aligned vector blocks allocated since construction. */
    std::int64_t getAlignedCount() const noexcept;

    /** Both counts together. */
    std::int64_t getAllocationCount() const noexcept { return getNewCount() + getAlignedCount(); }

    /** Aligned blocks allocated on this thread since construction: unlike getAlignedCount, not
        disturbed by other threads that make signals meanwhile. */
    std::int64_t getAlignedCountOnThisThread() const noexcept;

    /** operator new calls and aligned blocks, both on this thread only. */
    std::int64_t getThreadAllocationCount() const noexcept { return getNewCount() + getAlignedCountOnThisThread(); }

private:
    std::int64_t newCountAtStart;
    std::int64_t alignedCountAtStart;
    std::int64_t threadAlignedCountAtStart;
};

} // namespace kelm::test
