#pragma once

#include <cstdint>

namespace kelm::test
{

/** Counts the blocking lock calls made on the constructing thread while the counter lives: every
    pthread_mutex_lock (std::mutex::lock, std::recursive_mutex::lock and the lock guards all end
    there), and, of those, the ones that had to wait because another thread held the mutex.
    Try-locks are not counted: they never wait.

    Linking this file replaces pthread_mutex_lock in the test executable by a forwarder that
    counts while a counter is active on the calling thread; other threads are not counted. */
class BlockingLockCounter
{
public:
    BlockingLockCounter() noexcept;
    ~BlockingLockCounter();

    BlockingLockCounter (const BlockingLockCounter&) = delete;
    BlockingLockCounter& operator= (const BlockingLockCounter&) = delete;

    /** False where the lock calls cannot be counted (under ThreadSanitizer, which intercepts
        them itself): the counts stay 0 there. */
    static bool isAvailable() noexcept;

    /** Blocking lock calls on this thread since construction, whether or not they waited. */
    std::int64_t getLockCount() const noexcept;

    /** Those of them that found the mutex held by another thread and waited. */
    std::int64_t getWaitCount() const noexcept;

private:
    std::int64_t locksAtStart;
    std::int64_t waitsAtStart;
};

} // namespace kelm::test
