#pragma once

#include "tests/plugin/hosts/Vst2Effect.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kelm::test
{

/** A VST2 host that guards its own model with a lock, as hosts do: its answers to the chosen
    calls of the plug-in take that lock, and the host's threads hold it while they call the
    plug-in. The lock is recursive (as JUCE's CriticalSection is), so that a plug-in that calls
    back inside a call made under it, on the same thread, gets its answer.

    It also records which of the plug-in's calls came on which thread, and how many came while
    another thread held the host lock. Threads the host names itself keep their names; any
    other thread is the plug-in's own, numbered in the order its first call came. */
class LockingHost : public Vst2Host
{
public:
    explicit LockingHost (std::set<int> lockedOpcodes = {});

    /** Any thread; runs the call hook first, on the calling thread, then takes the host lock
        for the opcodes given at construction. */
    VstIntPtr answer (int opcode, int index, VstIntPtr value, void* pointer, float number) override;

    /** The host lock, held by one of the host's threads for a scope. */
    class Hold
    {
    public:
        explicit Hold (LockingHost& host);
        ~Hold();

        Hold (const Hold&) = delete;
        Hold& operator= (const Hold&) = delete;

    private:
        LockingHost& host;
        std::unique_lock<std::recursive_mutex> lock;
    };

    /** The name the calling thread has in the record. */
    void nameThread (const std::string& name);

    /** Called with the opcode at the start of each answer, on the thread that asked. Set it
        before the plug-in runs on other threads. */
    void setCallHook (std::function<void (int opcode)> hook);

    /** The rate the host's time information gives. */
    void setSampleRate (double rate);

    /** Waits until a call of the plug-in on another thread than the caller's waits for the host
        lock; false when none does within the time. */
    bool waitForCallWaitingOnLock (std::chrono::milliseconds timeout) const;

    /** One line per call and thread: "call: OPCODE on THREAD: COUNT (N while the host lock was
        held by another thread)". */
    std::string callRecord() const;

    /** The calls waiting for the host lock at this moment, one line each. */
    std::string callsWaitingOnLock() const;

private:
    std::string threadName (std::thread::id thread); // under recordLock

    struct CallCount
    {
        int count = 0;
        int whileHeldElsewhere = 0;
    };

    const std::set<int> lockedOpcodes;
    std::recursive_mutex hostLock;
    std::atomic<std::thread::id> holder {}; // the host thread inside a Hold, if any
    std::function<void (int)> callHook;
    std::atomic<double> sampleRate { 48000.0 };

    // Guards what follows; never held while the host lock is taken or the plug-in called.
    mutable std::mutex recordLock;
    std::map<std::thread::id, std::string> threadNames;
    int pluginThreadCount = 0;
    std::map<std::pair<int, std::string>, CallCount> calls;
    std::vector<std::tuple<int, std::string, std::thread::id>> waiting;
};

/** A readable name of one of the plug-in's calls to the host. */
std::string hostOpcodeName (int opcode);

} // namespace kelm::test
