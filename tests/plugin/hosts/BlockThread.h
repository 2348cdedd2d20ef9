#pragma once

#include "tests/plugin/hosts/LockingHost.h"
#include "tests/plugin/hosts/Vst2Effect.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace kelm::test
{

/** A host's audio thread: renders blocks of one size through the plug-in (processReplacing),
    one after another with no pause, from construction until stop(), and checks every output
    sample. The input is the same noise at -20 dBFS on every channel. The plug-in must be resumed
    (effMainsChanged) before it starts. A pacer, when given, runs on the thread before each block
    and returns when the block is to start (it must return soon once stopping() is true). */
class BlockThread
{
public:
    /** The thread is "audio" in the host's record. */
    BlockThread (Vst2Effect& effect, int blockSize, LockingHost& host, std::function<void()> pacer = {});
    ~BlockThread();

    BlockThread (const BlockThread&) = delete;
    BlockThread& operator= (const BlockThread&) = delete;

    /** Stops after the block in progress and waits for it. */
    void stop();

    long blocksRendered() const { return rendered.load(); }
    bool stopping() const { return isStopping.load(); }

    /** Waits until this many blocks were rendered since the start. Without a timeout: the hosts
        that use it end on their own deadline. */
    void waitForBlocks (long count) const;

    /** Output samples that were infinite or not a number, and the largest magnitude of the
        others. Read after stop(). */
    long nonFiniteSamples() const { return nonFinite; }
    float peak() const { return largest; }

private:
    void run (LockingHost& host);

    Vst2Effect& effect;
    const int blockSize;
    const std::function<void()> pacer;
    std::atomic<bool> isStopping { false };
    std::atomic<long> rendered { 0 };
    long nonFinite = 0;
    float largest = 0.0f;
    std::thread thread;
};

} // namespace kelm::test
