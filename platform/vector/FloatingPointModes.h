#pragma once

namespace kelm::platform
{

/** Flush-to-zero and denormals-are-zero: with them the engine's decaying filters and reverb tails
    never fall into slow denormal arithmetic. They are modes of a thread, and a host's threads
    are the host's: its own arithmetic (its subnormal numbers) changes with them. So the block
    road turns them on for each block and restores them, and the engine's own threads (the update
    worker, the thread pool, the plan-measuring worker) turn them on at their start. */

/** Turns flush-to-zero and denormals-are-zero on for the calling thread for good: only at the
    start of a thread of our own. */
void flushDenormalsOnThisThread() noexcept;

/** True when flush-to-zero and denormals-are-zero are both on for the calling thread. */
bool areDenormalsFlushed() noexcept;

/** Keeps the calling thread's floating-point modes (the SSE control register's modes and the x87
    control word) for the life of the object: whatever changes them in between, the destructor
    puts them back. The exception flags raised in between stay raised. For code that a host calls
    on its own thread and that runs more than our code (the module's set-up and release). */
class ScopedFloatingPointModes
{
public:
    ScopedFloatingPointModes() noexcept;
    ~ScopedFloatingPointModes();

    ScopedFloatingPointModes (const ScopedFloatingPointModes&) = delete;
    ScopedFloatingPointModes& operator= (const ScopedFloatingPointModes&) = delete;

private:
    unsigned int sseControl;
    unsigned short x87Control;
};

} // namespace kelm::platform
