#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kelm::test
{

/** Ends the process when the host makes no progress for a given time: a call that never returns
    (a deadlock) then ends the run with the step it was in and what describe() adds (which calls
    were waiting), instead of hanging it. Each step restarts the time, which is a safety net far
    above what one step takes. Destroyed, it does nothing more. */
class Watchdog
{
public:
    /** The status a run ended by the watchdog exits with. */
    static constexpr int deadlockExitCode = 3;

    Watchdog (std::chrono::seconds limit, std::function<std::string()> describe);
    ~Watchdog();

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

    /** What the host is doing now; the text must outlive the watchdog (a literal). */
    void setStep (const char* step);

private:
    std::atomic<const char*> currentStep { "starting" };
    std::atomic<long> steps { 0 };
    std::mutex lock;
    std::condition_variable finished;
    bool isFinished = false;
    std::thread thread;
};

} // namespace kelm::test
