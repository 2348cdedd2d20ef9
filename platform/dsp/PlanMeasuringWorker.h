#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelm::platform
{

/** Measures transform plans, one order at a time, on a thread of its own, so that preparing
    never waits for the planner's timing runs: the plan cache hands out estimated plans at once,
    and each measured plan replaces its order's estimate when it is ready.

    FFTW has one planner, so a measurement holds up every other planner call for its length. The
    worker therefore starts an order only once nobody has used the planner for quietTime: an
    engine prepares its transforms in a burst, and the burst runs at full speed before measuring
    starts.

    Threads: request, notePlannerUse and waitUntilIdle from any thread but the audio thread; the
    measuring function runs on the worker's thread. The destructor stops the worker after the
    order in progress. */
class PlanMeasuringWorker
{
public:
    /** How long the planner must have been left alone before the worker starts an order. */
    static constexpr std::chrono::milliseconds quietTime { 300 };

    /** measureOrder plans one order by measuring and puts the plans in the cache. */
    explicit PlanMeasuringWorker (void (*measureOrder) (int order)) noexcept;
    ~PlanMeasuringWorker();

    PlanMeasuringWorker (const PlanMeasuringWorker&) = delete;
    PlanMeasuringWorker& operator= (const PlanMeasuringWorker&) = delete;

    /** Asks for the order (0 to 31) to be measured. Allocates the first time (the thread); false
        when the thread cannot start. */
    bool request (int order) noexcept;

    /** Notes that the planner is in use now, which delays the next measurement. */
    void notePlannerUse() noexcept;

    /** Waits until every order asked for is measured. */
    void waitUntilIdle();

    /** Stops the thread after the order being measured and drops the rest; later requests are
        refused. Idempotent; the destructor calls it. Never from the worker's own thread. */
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    void run();

    void (*measure) (int order);
    std::mutex queueLock;                 // guards the members below
    std::condition_variable queueChanged; // a request, a finished order, or stopping
    Clock::time_point lastRequest;        // the last request or planner use
    unsigned pendingOrders = 0;           // bit per order waiting to be measured
    bool measuring = false;               // an order is being measured now
    bool stopping = false;
    std::thread thread; // started by the first request
};

} // namespace kelm::platform
