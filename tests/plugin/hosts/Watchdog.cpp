/*
 * Runs a thread that waits in spans of the limit and ends the process after a span in which
 * setStep() was not called, unless the destructor wakes it first.
 */
#include "tests/plugin/hosts/Watchdog.h"

#include <cstdlib>
#include <iostream>

namespace kelm::test
{

Watchdog::Watchdog (std::chrono::seconds limit, std::function<std::string()> describe)
    : thread (
        [this, limit, describe = std::move (describe)]
        {
            std::unique_lock<std::mutex> waiting (lock);
            // Steps are compared only when a span ends: with a limit of 10 s and the last step at
            // 1 s, the span ending at 10 s sees a change and the one ending at 20 s ends the run.
            for (long stepsBefore = -1; stepsBefore != steps.load();)
            {
                stepsBefore = steps.load();
                if (finished.wait_for (waiting, limit, [this] { return isFinished; }))
                    return;
            }

            // The threads in the plug-in hold its locks: nothing may run its destructors now.
            std::cout << std::flush;
            std::cerr << "deadlock: no progress for " << limit.count() << " s in: " << currentStep.load() << '\n'
                      << describe() << std::flush;
            std::_Exit (deadlockExitCode);
        })
{
}

void Watchdog::setStep (const char* step)
{
    currentStep.store (step);
    steps.fetch_add (1);
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        isFinished = true;
    }
    finished.notify_all();
    thread.join();
}

} // namespace kelm::test
