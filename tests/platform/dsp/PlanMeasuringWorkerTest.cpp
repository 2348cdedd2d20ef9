#include "platform/dsp/PlanMeasuringWorker.h"
#include "platform/vector/FloatingPointModes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm::platform
{
namespace
{
// What the worker measured, in order, and when it started each.
std::mutex recordLock;
std::vector<int> measuredOrders;
std::vector<std::chrono::steady_clock::time_point> measureTimes;

void recordOrder (int order)
{
    const std::lock_guard<std::mutex> lock (recordLock);
    measuredOrders.push_back (order);
    measureTimes.push_back (std::chrono::steady_clock::now());
}

void clearRecord()
{
    const std::lock_guard<std::mutex> lock (recordLock);
    measuredOrders.clear();
    measureTimes.clear();
}

TEST (PlanMeasuringWorkerTest, MeasuresEveryRequestedOrderOnceShortestFirstAfterAQuietPlanner)
{
    clearRecord();
    PlanMeasuringWorker worker (recordOrder);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE (worker.request (12));
    ASSERT_TRUE (worker.request (7));
    ASSERT_TRUE (worker.request (12));
    worker.notePlannerUse();
    const auto lastUse = std::chrono::steady_clock::now();
    worker.waitUntilIdle();

    const std::lock_guard<std::mutex> lock (recordLock);
    EXPECT_EQ (measuredOrders, (std::vector<int> { 7, 12 }));
    // Nothing is measured while the planner is in use: the first order waits for a quiet time
    // after the last use.
    ASSERT_FALSE (measureTimes.empty());
    EXPECT_GE (measureTimes.front() - lastUse, PlanMeasuringWorker::quietTime - std::chrono::milliseconds (1));
    EXPECT_GE (measureTimes.front() - start, PlanMeasuringWorker::quietTime);
}

// Plans are timed as they will run, on threads with flush-to-zero on, although the thread that
// asked (the host's) has it off.
std::atomic<int> flushedMeasurements { 0 };

TEST (PlanMeasuringWorkerTest, MeasuresWithDenormalsFlushedWhateverTheRequesterHas)
{
    std::thread (
        []
        {
            _mm_setcsr (_mm_getcsr() & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON));
            flushedMeasurements = 0;
            PlanMeasuringWorker worker ([] (int) { flushedMeasurements += areDenormalsFlushed() ? 1 : -1; });
            ASSERT_TRUE (worker.request (5));
            worker.waitUntilIdle();
            EXPECT_EQ (flushedMeasurements.load(), 1);
            EXPECT_FALSE (areDenormalsFlushed());
        })
        .join();
}

TEST (PlanMeasuringWorkerTest, WaitingWithoutRequestsReturnsAndDestroyingStopsAPendingRequest)
{
    clearRecord();
    {
        PlanMeasuringWorker idle (recordOrder);
        idle.waitUntilIdle();
    }
    {
        PlanMeasuringWorker worker (recordOrder);
        ASSERT_TRUE (worker.request (3));
        // Destroyed within the quiet time: the worker stops without measuring.
    }
    const std::lock_guard<std::mutex> lock (recordLock);
    EXPECT_TRUE (measuredOrders.empty());
}

TEST (PlanMeasuringWorkerTest, AStoppedWorkerRefusesRequestsAndStartsNoThread)
{
    // The plan cache stops its worker before it destroys the plans (at module unload): a request
    // after that must not start a thread that would plan into a cache being torn down.
    clearRecord();
    PlanMeasuringWorker worker (recordOrder);
    ASSERT_TRUE (worker.request (3));
    worker.stop();
    worker.stop();
    EXPECT_FALSE (worker.request (4));
    worker.waitUntilIdle();
    const std::lock_guard<std::mutex> lock (recordLock);
    EXPECT_TRUE (measuredOrders.empty());
}

} // namespace
} // namespace kelm::platform
