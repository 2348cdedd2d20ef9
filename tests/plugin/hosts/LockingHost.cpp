/*
 * Answers the plug-in's calls while keeping a record of them, so that a test can hold the host
 * lock and see who runs into it. Each call is counted under the record lock, passed to the hook,
 * made to wait for the host lock if its opcode was chosen, and then answered here or by Vst2Host.
 * A Hold on a host thread makes such calls wait, and that thread can poll for one before it goes
 * on. The two text reports read the same record.
 */
#include "tests/plugin/hosts/LockingHost.h"

#include <algorithm>
#include <sstream>

namespace kelm::test
{

std::string hostOpcodeName (int opcode)
{
    static const std::map<int, std::string> names {
        { audioMasterAutomate, "Automate" },
        { audioMasterVersion, "Version" },
        { audioMasterWantMidi, "WantMidi" },
        { audioMasterGetTime, "GetTime" },
        { audioMasterProcessEvents, "ProcessEvents" },
        { audioMasterSizeWindow, "SizeWindow" },
        { audioMasterGetSampleRate, "GetSampleRate" },
        { audioMasterGetBlockSize, "GetBlockSize" },
        { audioMasterGetCurrentProcessLevel, "GetCurrentProcessLevel" },
        { audioMasterGetVendorString, "GetVendorString" },
        { audioMasterGetProductString, "GetProductString" },
        { audioMasterGetVendorVersion, "GetVendorVersion" },
        { audioMasterCanDo, "CanDo" },
        { audioMasterBeginEdit, "BeginEdit" },
        { audioMasterEndEdit, "EndEdit" },
        { audioMasterUpdateDisplay, "UpdateDisplay" },
        { audioMasterIOChanged, "IOChanged" },
        { audioMasterGetAutomationState, "GetAutomationState" },
        { audioMasterVendorSpecific, "VendorSpecific" },
    };
    const auto name = names.find (opcode);
    // An opcode absent from the table, say 999, still gets a distinct label: "opcode 999".
    return name != names.end() ? name->second : "opcode " + std::to_string (opcode);
}

LockingHost::LockingHost (std::set<int> opcodesToLock) : lockedOpcodes (std::move (opcodesToLock)) {}

VstIntPtr LockingHost::answer (int opcode, int index, VstIntPtr value, void* pointer, float number)
{
    const auto thread = std::this_thread::get_id();
    // Sampled on entry, before any wait, so a call that arrives during a Hold counts as such even
    // if it gets the lock later. A default thread id means that no Hold is active.
    const auto heldBy = holder.load();
    const bool heldElsewhere = heldBy != std::thread::id() && heldBy != thread;
    const bool takesLock = lockedOpcodes.count (opcode) != 0;
    {
        const std::lock_guard<std::mutex> record (recordLock);
        const auto name = threadName (thread);
        auto& entry = calls[{ opcode, name }];
        ++entry.count;
        if (heldElsewhere)
            ++entry.whileHeldElsewhere;
        // Entered before the hook and the lock attempt, since a blocked thread could not report
        // itself. An entry therefore means a call on its way to the lock, perhaps not yet blocked.
        if (takesLock)
            waiting.emplace_back (opcode, name, thread);
    }

    // The record lock is released by now: it is not recursive, and a hook that calls the plug-in
    // can bring this thread back into answer().
    if (callHook)
        callHook (opcode);

    // Declared at function scope so that the lock, once taken, also covers the base class's answer
    // below.
    std::unique_lock<std::recursive_mutex> lock (hostLock, std::defer_lock);
    if (takesLock)
    {
        lock.lock();
        const std::lock_guard<std::mutex> record (recordLock);
        // Other threads may have added or removed entries meanwhile, so the entry is looked up
        // again by opcode and thread.
        const auto entry = std::find_if (waiting.begin(), waiting.end(),
                                         [&] (const auto& call)
                                         { return std::get<0> (call) == opcode && std::get<2> (call) == thread; });
        if (entry != waiting.end())
            waiting.erase (entry);
    }

    if (opcode == audioMasterGetTime)
    {
        // Per thread, so that answers on two threads never share it; it lives until the
        // thread's next call, as a host's time information does.
        thread_local VstTimeInfo time {};
        // The initialiser above runs once per thread; this reset clears whatever was written
        // through the pointer since.
        time = VstTimeInfo {};
        time.sampleRate = sampleRate.load();
        time.tempo = 120.0;
        time.timeSigNumerator = 4;
        time.timeSigDenominator = 4;
        time.flags = kVstTempoValid | kVstTimeSigValid;
        return reinterpret_cast<VstIntPtr> (&time);
    }
    if (opcode == audioMasterGetSampleRate)
        return static_cast<VstIntPtr> (sampleRate.load());
    return Vst2Host::answer (opcode, index, value, pointer, number);
}

LockingHost::Hold::Hold (LockingHost& hostToHold) : host (hostToHold), lock (hostToHold.hostLock)
{
    // Runs after the initialiser list has acquired the lock, so a thread still waiting for it is
    // not named as holder.
    host.holder.store (std::this_thread::get_id());
}

LockingHost::Hold::~Hold()
{
    // The lock member is released after this body; clearing later could wipe out the next holder's
    // id.
    host.holder.store (std::thread::id());
}

void LockingHost::nameThread (const std::string& name)
{
    const std::lock_guard<std::mutex> record (recordLock);
    // Calls already counted keep their old name, because the record is keyed by name and not by
    // thread id.
    threadNames[std::this_thread::get_id()] = name;
}

void LockingHost::setCallHook (std::function<void (int)> hook)
{
    callHook = std::move (hook);
}

void LockingHost::setSampleRate (double rate)
{
    sampleRate.store (rate);
}

bool LockingHost::waitForCallWaitingOnLock (std::chrono::milliseconds timeout) const
{
    const auto caller = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> record (recordLock);
            if (std::any_of (waiting.begin(), waiting.end(), [&] (const auto& call) { return std::get<2> (call) != caller; }))
                return true;
        }
        // Tested after the scan, so even a zero timeout looks once. The record lock is free during
        // the sleep, which lets answer() add its entry.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

std::string LockingHost::callRecord() const
{
    const std::lock_guard<std::mutex> record (recordLock);
    std::ostringstream text;
    for (const auto& [call, count] : calls)
        text << "call: " << hostOpcodeName (call.first) << " on " << call.second << ": " << count.count << " ("
             << count.whileHeldElsewhere << " while the host lock was held by another thread)\n";
    return text.str();
}

std::string LockingHost::callsWaitingOnLock() const
{
    const std::lock_guard<std::mutex> record (recordLock);
    std::ostringstream text;
    for (const auto& call : waiting)
        text << "waiting for the host lock: " << hostOpcodeName (std::get<0> (call)) << " on " << std::get<1> (call) << '\n';
    return text.str();
}

std::string LockingHost::threadName (std::thread::id thread)
{
    const auto known = threadNames.find (thread);
    if (known != threadNames.end())
        return known->second;
    // Stored at once, so the thread keeps its number: the first unnamed one becomes "plug-in
    // thread 1".
    return threadNames[thread] = "plug-in thread " + std::to_string (++pluginThreadCount);
}

} // namespace kelm::test
