#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kelm::test
{

/** Starts each block of a BlockThread (as its pacer) at a chosen time after one of the host's
    calls begins, so that the block's first steps meet the call's at a point of the host's
    choice: a race between a block and a call that a free-running block thread meets once in
    hundreds of calls is then met about once in a hundred, by sweeping the delay across the call.

    The delays are fractions of how long the last call took to reach the plug-in's first call back
    on the host's thread (audioMasterGetCurrentProcessLevel, which the plug-in makes as it prepares),
    so they follow the machine's speed. The block thread spins while it waits, for precision: it
    waits only while the host's thread is between two calls. */
class CallAlignedBlocks
{
public:
    /** How many delays a sweep across one call has. */
    static constexpr int delaysPerSweep = 32;

    /** Host thread: waits until the block thread is between blocks, then lets it start its next
        block at the sweep's next delay after now. The caller makes its call at once. */
    void beginCall();

    /** Block thread: the pacer, which returns when the block is to start, or at once after
        stop(). */
    void pace();

    /** Any thread: the host's call hook, which times the first call back on the host's thread. */
    void noteCall (int opcode);

    void stop() { stopping.store (true); }

private:
    using Clock = std::chrono::steady_clock;
    static std::int64_t now();

    std::atomic<bool> waiting { false }, go { false }, stopping { false };
    std::atomic<std::int64_t> blockStart { 0 };    // nanoseconds of Clock
    std::atomic<std::int64_t> callStart { 0 };     // nanoseconds of Clock; 0 once timed
    std::atomic<std::int64_t> callBackAfter { 0 }; // the last call's time to its first call back
    std::atomic<std::thread::id> hostThread {};
    int calls = 0;
};

} // namespace kelm::test
