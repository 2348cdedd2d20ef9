#pragma once

#include <cstdint>

namespace kelm::test
{

/** Counts the write system calls (write, writev, pwrite and their kin) that the constructing
    thread makes while the counter lives, from the kernel's own count for the thread (the
    "syscw" line of /proc/thread-self/io). A replacement of the C library's write, the way
    BlockingLockCounter replaces pthread_mutex_lock, would miss most of them: the C library's
    streams call its internal write directly.

    Reading the count makes read calls only, never a write, and allocates nothing. Ask on the
    constructing thread. */
class WriteCallCounter
{
public:
    WriteCallCounter() noexcept;

    WriteCallCounter (const WriteCallCounter&) = delete;
    WriteCallCounter& operator= (const WriteCallCounter&) = delete;

    /** False where the kernel keeps no count per thread, and under the sanitizers, whose
        runtimes make write calls of their own. */
    static bool isAvailable() noexcept;

    /** Write system calls on this thread since construction. */
    std::int64_t getWriteCount() const noexcept;

private:
    std::int64_t writesAtStart;
};

} // namespace kelm::test
