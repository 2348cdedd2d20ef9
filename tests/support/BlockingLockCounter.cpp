#include "tests/support/BlockingLockCounter.h"

#include <cerrno>
#include <pthread.h>

// The C library's own lock, under the older name it still exports, which the replacement below
// forwards to.
extern "C" int libraryMutexLock (pthread_mutex_t* mutex);
__asm__(".symver libraryMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
// Plain thread-locals with constant initialisation: reading them inside a lock call never
// allocates or locks.
thread_local int activeCounters = 0;
thread_local std::int64_t lockCalls = 0;
thread_local std::int64_t waitingLockCalls = 0;
} // namespace

// The sanitizers intercept the same function (ThreadSanitizer to follow the locks; under
// AddressSanitizer the replacement breaks the runtime's start-up): there, nothing is counted
// (isAvailable says so) and the plain build's runs do the counting.
#if ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (activeCounters == 0)
        return libraryMutexLock (mutex);

    ++lockCalls;
    // A try first tells whether the lock would have waited; a recursive mutex this thread
    // already holds is taken again at once and is no wait.
    const int tried = pthread_mutex_trylock (mutex);
    if (tried != EBUSY)
        return tried;
    ++waitingLockCalls;
    return libraryMutexLock (mutex);
}
#endif

namespace kelm::test
{

BlockingLockCounter::BlockingLockCounter() noexcept : locksAtStart (lockCalls), waitsAtStart (waitingLockCalls)
{
    ++activeCounters;
}

BlockingLockCounter::~BlockingLockCounter()
{
    --activeCounters;
}

bool BlockingLockCounter::isAvailable() noexcept
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

std::int64_t BlockingLockCounter::getLockCount() const noexcept
{
    return lockCalls - locksAtStart;
}

std::int64_t BlockingLockCounter::getWaitCount() const noexcept
{
    return waitingLockCalls - waitsAtStart;
}

} // namespace kelm::test
