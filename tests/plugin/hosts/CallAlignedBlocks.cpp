#include "tests/plugin/hosts/CallAlignedBlocks.h"

#include "tests/plugin/hosts/Vst2Effect.h"

namespace kelm::test
{

std::int64_t CallAlignedBlocks::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
}

void CallAlignedBlocks::beginCall()
{
    hostThread.store (std::this_thread::get_id());
    while (! waiting.exchange (false))
        std::this_thread::yield();

    // From a tenth to six tenths of the way to the call back: the call's suspend and resume
    // come early in it, and the preparation after them.
    const auto sweepStep = ++calls % delaysPerSweep;
    const auto delay = callBackAfter.load() * (delaysPerSweep + 5 * sweepStep) / (10 * delaysPerSweep);
    const auto start = now();
    callStart.store (start);
    blockStart.store (start + delay);
    go.store (true);
}

void CallAlignedBlocks::pace()
{
    waiting.store (true);
    while (! go.exchange (false))
        if (stopping.load())
            return;
    const auto start = blockStart.load();
    while (now() < start)
    {
    }
}

void CallAlignedBlocks::noteCall (int opcode)
{
    if (opcode != audioMasterGetCurrentProcessLevel || std::this_thread::get_id() != hostThread.load())
        return;
    const auto start = callStart.exchange (0);
    if (start != 0)
        callBackAfter.store (now() - start);
}

} // namespace kelm::test
