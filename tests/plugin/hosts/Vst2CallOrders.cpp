// kelm-vst2-call-orders: a VST2 host of our own that calls the plug-in from more than one thread
// at once, in the orders and under the locks of real hosts, through the module's entry point.
//
//   kelm-vst2-call-orders SCENARIO MODULE COUNT
//
// Scenarios (COUNT is how many times the scenario's calls are made):
//   device-change             blocks of 64 run on an audio thread while the host's thread sends
//                             what JUCE's plug-in hosting sends on a device change: rate 44.1 kHz,
//                             blocks of 128, rate 48 kHz, blocks of 64
//   rates-back-to-back        the same with two rate calls: 44.1 kHz, 48 kHz
//   rate-under-time-lock      the host's answer to audioMasterGetTime takes the host lock; the
//                             host's thread, holding it while a block waits in that answer,
//                             announces a new rate
//   restore-under-edit-lock   the host's answers to the plug-in's automation, gesture and display
//                             calls take the host lock; the host's thread, holding it, selects
//                             program 0 and restores a chunk saved as "Plate" at 25 % "Mix", and
//                             the plug-in's own message thread runs meanwhile (no idle call)
//   program-then-read         from "Plate" at 25 %, program 0 ("Reset": "Hall" at 100 %), then at
//                             once the parameters and the chunk (restored into another instance)
//   program-in-block          from "Room" at 50 %, a block asks for program 0 (inside the host's
//                             time answer: from inside processing); the blocks stop, the host
//                             restores "Plate" at 25 %, and blocks and the message thread run on
//
// Prints "key: value" lines for the test to check, then the host's record of which of the
// plug-in's calls came on which thread. A call that does not return within the scenario's time
// ends the run with status 3 and "deadlock: ..." on the standard error stream.

#include "tests/plugin/hosts/BlockThread.h"
#include "tests/plugin/hosts/CallAlignedBlocks.h"
#include "tests/plugin/hosts/LockingHost.h"
#include "tests/plugin/hosts/Vst2Effect.h"
#include "tests/plugin/hosts/Watchdog.h"
#include "tools/plugin-host/ToolMain.h"

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kelm::test::BlockThread;
using kelm::test::CallAlignedBlocks;
using kelm::test::LockingHost;
using kelm::test::Vst2Effect;
using kelm::test::Watchdog;

constexpr float sampleRate = 48000.0f;
constexpr float otherSampleRate = 44100.0f;
constexpr int blockSize = 64;
constexpr int largerBlockSize = 128;
constexpr int programIndex = 0;
constexpr int mixIndex = 1;
constexpr int programCount = 4; // "Plate", "Room", "Hall", "Lush hall"
// The plug-in ignores a program call within 200 ms of a restore.
constexpr auto afterRestoreGuard = std::chrono::milliseconds (300);
// Far above what any step of a scenario takes; only a call that never returns reaches it.
constexpr auto deadline = std::chrono::seconds (20);
// How long the host's thread waits for a call of the plug-in to wait on its lock: only a
// plug-in that no longer makes that call meets it.
constexpr auto callWait = std::chrono::milliseconds (2000);

float programValue (int program)
{
    return static_cast<float> (program) / static_cast<float> (programCount - 1);
}

/** The module, loaded for the run. */
class Module
{
public:
    explicit Module (const char* path) : handle (::dlopen (path, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            throw std::runtime_error (std::string ("cannot load the module: ") + ::dlerror());
    }
    ~Module() { ::dlclose (handle); }

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    void* get() const { return handle; }

private:
    void* handle;
};

/** The chunk of an instance set to this program and "Mix" through its parameters. */
std::vector<char> chunkOf (const Module& module, int program, float mix)
{
    Vst2Effect donor (module.get(), sampleRate, blockSize);
    donor.setParameter (programIndex, programValue (program));
    donor.setParameter (mixIndex, mix);
    return donor.chunk();
}

std::string texts (Vst2Effect& effect)
{
    return effect.parameterText (programIndex) + '\t' + effect.parameterText (mixIndex);
}

/** Resumed and told that processing starts, as a host does before its first block. */
void start (Vst2Effect& effect)
{
    effect.dispatch (effMainsChanged, 0, 1);
    effect.dispatch (effStartProcess);
}

void stop (Vst2Effect& effect)
{
    effect.dispatch (effStopProcess);
    effect.dispatch (effMainsChanged, 0, 0);
}

void printBlocks (const BlockThread& blocks)
{
    std::cout << "blocks: " << blocks.blocksRendered() << '\n'
              << "non-finite samples: " << blocks.nonFiniteSamples() << '\n'
              << "peak: " << blocks.peak() << '\n';
}

using Announcement = std::function<void (Vst2Effect&)>;

Announcement rate (float rate)
{
    return [rate] (Vst2Effect& effect) { effect.dispatch (effSetSampleRate, 0, 0, nullptr, rate); };
}

Announcement blocksOf (int frames)
{
    return [frames] (Vst2Effect& effect) { effect.dispatch (effSetBlockSize, 0, frames); };
}

/** The announcements, COUNT times in a row, from the host's thread while blocks of 64 run on
    the audio thread, one block starting as each call begins (at a delay swept across the call). */
int announceWhileRunning (const Module& module, int count, const std::vector<Announcement>& announcements)
{
    LockingHost host;
    host.nameThread ("host");
    CallAlignedBlocks aligned;
    host.setCallHook ([&] (int opcode) { aligned.noteCall (opcode); });
    Vst2Effect effect (module.get(), sampleRate, blockSize, &host);
    Watchdog watchdog (deadline, [&] { return host.callRecord(); });
    start (effect);
    BlockThread blocks (effect, blockSize, host, [&] { aligned.pace(); });

    for (int iteration = 0; iteration < count; ++iteration)
    {
        watchdog.setStep ("rate and block size announcements while blocks run");
        for (const auto& announce : announcements)
        {
            aligned.beginCall();
            announce (effect);
        }
    }
    aligned.stop();
    blocks.stop();
    stop (effect);

    std::cout << "iterations: " << count << '\n';
    printBlocks (blocks);
    std::cout << host.callRecord();
    return 0;
}

int rateUnderTimeLock (const Module& module, int count)
{
    LockingHost host ({ audioMasterGetTime });
    host.nameThread ("host");
    Vst2Effect effect (module.get(), sampleRate, blockSize, &host);
    Watchdog watchdog (deadline, [&] { return host.callsWaitingOnLock() + host.callRecord(); });
    start (effect);
    BlockThread blocks (effect, blockSize, host);
    blocks.waitForBlocks (1);

    int returned = 0, withBlockWaiting = 0;
    for (int iteration = 0; iteration < count; ++iteration)
    {
        const float newRate = iteration % 2 == 0 ? otherSampleRate : sampleRate;
        {
            const LockingHost::Hold hold (host);
            if (host.waitForCallWaitingOnLock (callWait))
                ++withBlockWaiting;
            host.setSampleRate (newRate);
            watchdog.setStep ("effSetSampleRate under the host lock, a block waiting for it in audioMasterGetTime");
            effect.dispatch (effSetSampleRate, 0, 0, nullptr, newRate);
        }
        ++returned;
        watchdog.setStep ("blocks after the rate call");
        blocks.waitForBlocks (blocks.blocksRendered() + 2);
    }
    blocks.stop();
    stop (effect);

    std::cout << "rate calls returned: " << returned << '\n' << "with a block waiting: " << withBlockWaiting << '\n';
    printBlocks (blocks);
    std::cout << host.callRecord();
    return 0;
}

int restoreUnderEditLock (const Module& module, int count)
{
    const auto plate = chunkOf (module, 0, 0.25f);
    LockingHost host (
        { audioMasterAutomate, audioMasterBeginEdit, audioMasterEndEdit, audioMasterUpdateDisplay, audioMasterIOChanged });
    host.nameThread ("host");
    Vst2Effect effect (module.get(), sampleRate, blockSize, &host);
    Watchdog watchdog (deadline, [&] { return host.callsWaitingOnLock() + host.callRecord(); });
    effect.dispatch (effMainsChanged, 0, 1);
    effect.restore (plate); // program 0 must change something

    int restored = 0;
    for (int iteration = 0; iteration < count; ++iteration)
    {
        std::this_thread::sleep_for (afterRestoreGuard);
        const LockingHost::Hold hold (host);
        watchdog.setStep ("effSetProgram (0) under the host lock");
        effect.dispatch (effSetProgram, 0, 0);

        // The program lands on the message thread (whose call to the host then waits for the
        // lock) or has landed in the call: either way, now the restore.
        watchdog.setStep ("waiting for program 0 to land");
        const auto landed = [&] { return effect.parameter (mixIndex) == 1.0f; };
        if (! landed() && ! host.waitForCallWaitingOnLock (callWait) && ! landed())
            throw std::runtime_error ("program 0 did not land, and no call of the plug-in came");

        watchdog.setStep ("effSetChunk under the host lock, after effSetProgram (0)");
        effect.restore (plate);
        std::cout << "restored: " << ++restored << '\n' << std::flush;
    }
    std::this_thread::sleep_for (afterRestoreGuard);
    std::cout << "restores finished: " << restored << '\n' << "after: " << texts (effect) << '\n';
    std::cout << host.callRecord();
    return 0;
}

int programThenRead (const Module& module, int count)
{
    LockingHost host;
    host.nameThread ("host");
    Vst2Effect effect (module.get(), sampleRate, blockSize, &host);
    Vst2Effect reader (module.get(), sampleRate, blockSize);
    Watchdog watchdog (deadline, [&] { return host.callRecord(); });
    effect.dispatch (effMainsChanged, 0, 1);

    for (int round = 0; round < count; ++round)
    {
        effect.setParameter (programIndex, programValue (0));
        effect.setParameter (mixIndex, 0.25f);
        const auto before = texts (effect);

        effect.dispatch (effSetProgram, 0, 0);
        const auto after = texts (effect);
        const auto program = effect.parameter (programIndex);
        const auto mix = effect.parameter (mixIndex);
        reader.restore (effect.chunk());
        std::cout << "before: " << before << '\n'
                  << "after: " << after << '\n'
                  << "values: " << program << '\t' << mix << '\n'
                  << "chunk: " << texts (reader) << '\n';

        // A program that lands later must not reach the next round.
        watchdog.setStep ("waiting for program 0 to land after its call");
        while (effect.parameter (mixIndex) != 1.0f)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    std::cout << host.callRecord();
    return 0;
}

int programInBlock (const Module& module, int count)
{
    const auto plate = chunkOf (module, 0, 0.25f);
    LockingHost host;
    host.nameThread ("host");
    Vst2Effect effect (module.get(), sampleRate, blockSize, &host);
    Watchdog watchdog (deadline, [&] { return host.callRecord(); });

    std::atomic<bool> askInBlock { false }, asked { false };
    host.setCallHook (
        [&] (int opcode)
        {
            if (opcode == audioMasterGetTime && askInBlock.exchange (false))
            {
                effect.dispatch (effSetProgram, 0, 0);
                asked.store (true);
            }
        });

    for (int round = 0; round < count; ++round)
    {
        effect.setParameter (programIndex, programValue (1));
        effect.setParameter (mixIndex, 0.5f);
        start (effect);
        {
            watchdog.setStep ("a program call from inside a block");
            BlockThread blocks (effect, blockSize, host);
            blocks.waitForBlocks (4);
            askInBlock.store (true);
            while (! asked.exchange (false))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        effect.dispatch (effStopProcess);

        watchdog.setStep ("restore after a program call from inside a block");
        effect.restore (plate);
        effect.dispatch (effStartProcess);
        {
            // What a deferred request would need to land: blocks, and the message thread's time.
            BlockThread blocks (effect, blockSize, host);
            blocks.waitForBlocks (100);
            std::this_thread::sleep_for (afterRestoreGuard);
        }
        stop (effect);
        std::cout << "after: " << texts (effect) << '\n';
        std::this_thread::sleep_for (afterRestoreGuard); // past the guard for the next round
    }
    std::cout << host.callRecord();
    return 0;
}

int run (int argc, char** argv)
{
    using Scenario = std::function<int (const Module&, int)>;
    const std::map<std::string, Scenario> scenarios {
        { "device-change",
          [] (const Module& module, int count)
          {
              return announceWhileRunning (
                  module, count, { rate (otherSampleRate), blocksOf (largerBlockSize), rate (sampleRate), blocksOf (blockSize) });
          } },
        { "rates-back-to-back",
          [] (const Module& module, int count) {
              return announceWhileRunning (module, count, { rate (otherSampleRate), rate (sampleRate) });
          } },
        { "rate-under-time-lock", rateUnderTimeLock },
        { "restore-under-edit-lock", restoreUnderEditLock },
        { "program-then-read", programThenRead },
        { "program-in-block", programInBlock },
    };
    if (argc != 4 || scenarios.count (argv[1]) == 0)
        throw kelm::pluginhost::UsageError ("give a scenario, the module and a count");
    const int count = std::stoi (argv[3]);
    if (count < 1)
        throw kelm::pluginhost::UsageError ("the count must be at least 1");

    const Module module (argv[2]);
    return scenarios.at (argv[1]) (module, count);
}
} // namespace

int main (int argc, char** argv)
{
    return kelm::pluginhost::runTool ("kelm-vst2-call-orders", "(kelm-vst2-call-orders SCENARIO MODULE COUNT)",
                                      [&] { return run (argc, argv); });
}
