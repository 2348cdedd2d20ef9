#pragma once

#include "framework/signal/Signal32.h"
#include "framework/signal/SignalFifo.h"
#include "framework/threads/ThreadPool.h"

#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>

namespace kelm::audio
{

/** The engine's latency modes: the input stream cut into chunks of half the mode, each
    rendered on a one-thread pool while the caller goes on, and the finished chunks handed back
    one call later. A mode of 0 renders every block at once.

    Threads: process on the host's audio thread; setMode, discardPending, drain and shutdown on
    the host's or the message thread (drain also from the owner's prepare and destructor),
    never on the pool's worker. getMode and isValidMode: any thread.

    Lock: the latency mutex (recursive) guards the input queue, the output queue and the pending
    results. process holds it for a whole latency-mode call, and drain while it waits for the
    pool. It is the first lock of its owner's order: the render function runs on the pool
    without it, and takes its own locks.

    Allocation: setMode allocates the pool at the first non-zero mode; every chunk allocates
    (the pool's task and future). Not copyable. */
class LatencyChunker
{
public:
    /** Renders one block: the chunk, and whether the host bypassed it. Called on the pool's
        worker in the order the chunks were queued, or on the audio thread with mode 0. */
    using RenderFunction = std::function<Signal32 (const Signal32& block, bool bypassed)>;

    /** Chunks go to render, which must outlive this object's pool (see shutdown). */
    explicit LatencyChunker (RenderFunction render);

    LatencyChunker (const LatencyChunker&) = delete;
    LatencyChunker& operator= (const LatencyChunker&) = delete;

    /** True for 0, 512, 1024 and 2048 samples. */
    static bool isValidMode (int samples) noexcept;

    /** Switches the mode. A value that isValidMode refuses changes nothing and returns false.
        The pool is created at the first non-zero mode and kept. Chunks of the old mode still
        pending are waited for and discarded and the input queue restarts empty, so no chunk of
        the old mode is returned afterwards. Waits for a chunk in progress; allocates the pool. */
    bool setMode (int samples);

    /** The mode in samples. */
    int getMode() const noexcept { return mode.load(); }

    /** Mode 0: render's block. Otherwise the input joins the input queue, every complete chunk
        of half the mode is queued on the pool, and the result is all finished chunks but the
        newest, as one block (an empty signal while fewer than two are pending). Audio thread;
        waits for the older chunks. */
    Signal32 process (const Signal32& input, bool bypassed);

    /** Waits for every pending chunk, in order, and discards it; the queues stay. */
    void drain();

    /** drain, then empties both queues. */
    void discardPending();

    /** drain, then stops the pool: no chunk renders afterwards. */
    void shutdown();

private:
    RenderFunction render;
    std::recursive_mutex mutex;
    SignalFifo inputQueue;  // input waiting to be cut into chunks
    SignalFifo outputQueue; // finished chunks gathered by one process call
    std::atomic<int> mode { 0 };
    std::unique_ptr<ThreadPool> threadPool;          // created at the first non-zero mode
    std::list<std::future<Signal32>> pendingResults; // oldest first
};

} // namespace kelm::audio
