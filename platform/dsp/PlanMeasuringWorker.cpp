/*
 * Runs queued measurements on one lazily started thread. Requests set bits in a mask, and run
 * takes them lowest first once the planner has been quiet long enough. The mask, the flags and the
 * time stamp are shared under queueLock, and one condition variable signals every change that a
 * waiter must see.
 */
#include "platform/dsp/PlanMeasuringWorker.h"

#include "platform/vector/FloatingPointModes.h"

namespace kelm::platform
{

PlanMeasuringWorker::PlanMeasuringWorker (void (*measureOrder) (int order)) noexcept : measure (measureOrder) {}

PlanMeasuringWorker::~PlanMeasuringWorker()
{
    stop();
}

void PlanMeasuringWorker::stop()
{
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        stopping = true;
    }
    // The join happens without the lock, because run needs it to see stopping and return.
    queueChanged.notify_all();
    if (thread.joinable())
        thread.join();
}

bool PlanMeasuringWorker::request (int order) noexcept
{
    const std::lock_guard<std::mutex> lock (queueLock);
    if (stopping)
        return false;
    // One bit per order, so repeated requests for a waiting order merge into one.
    pendingOrders |= 1u << order;
    lastRequest = Clock::now();
    if (! thread.joinable())
    {
        try
        {
            thread = std::thread ([this] { run(); });
        }
        catch (...)
        {
            pendingOrders &= ~(1u << order);
            return false;
        }
    }
    queueChanged.notify_all();
    return true;
}

void PlanMeasuringWorker::notePlannerUse() noexcept
{
    const std::lock_guard<std::mutex> lock (queueLock);
    // No notify is needed: after a request at 0 ms and planner use at 200 ms, run wakes at 300,
    // finds the quiet time unfinished and sleeps until 500.
    lastRequest = Clock::now();
}

void PlanMeasuringWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (queueLock);
    queueChanged.wait (lock, [this] { return (pendingOrders == 0 && ! measuring) || stopping; });
}

void PlanMeasuringWorker::run()
{
    // Timed as the plans will run: on threads with flush-to-zero on.
    flushDenormalsOnThisThread();

    std::unique_lock<std::mutex> lock (queueLock);
    for (;;)
    {
        queueChanged.wait (lock, [this] { return pendingOrders != 0 || stopping; });
        // Wait for a quiet planner: a new request (or planner use) restarts the wait.
        while (! stopping && Clock::now() - lastRequest < quietTime)
            queueChanged.wait_until (lock, lastRequest + quietTime);
        if (stopping)
            return;
        // The short orders first: they are quick to measure and the most used.
        int order = 0;
        while ((pendingOrders & (1u << order)) == 0)
            ++order;
        pendingOrders &= ~(1u << order);
        measuring = true;
        // Unlocked while measuring, so that requests and planner notes need not wait for it.
        lock.unlock();
        measure (order);
        lock.lock();
        measuring = false;
        queueChanged.notify_all();
    }
}

} // namespace kelm::platform
