#pragma once

#include <cstdint>

namespace kelm::test
{

/** Counts the allocations made on the constructing thread while the guard lives: every global
    operator new (all forms) and every aligned block of the platform's vector memory.

    Linking this file replaces the global operator new and delete of the test executable by thin
    forwarders to malloc and free that count while a guard is active on the calling thread; other
    threads (the framework's timer and message threads) are not counted. Aligned blocks are
    counted process-wide: keep other threads from making signals while a guard is active. */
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

private:
    std::int64_t newCountAtStart;
    std::int64_t alignedCountAtStart;
};

} // namespace kelm::test
