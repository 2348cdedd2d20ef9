#include "framework/threads/ThreadPool.h"
#include "platform/vector/FloatingPointModes.h"
#include "tests/framework/threads/TestGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm
{
namespace
{

using test::TestGate;
using namespace std::chrono_literals;

template <typename R>
bool isReady (const std::future<R>& future)
{
    return future.wait_for (0s) == std::future_status::ready;
}

template <typename R>
bool isBroken (std::future<R>& future)
{
    if (! isReady (future))
        return false;

    try
    {
        future.get();
    }
    catch (const std::future_error& e)
    {
        return e.code() == std::future_errc::broken_promise;
    }

    return false;
}

TEST (ThreadPool, RunsJobsAndReturnsTheirResultsThroughFutures)
{
    ThreadPool pool (3);

    std::vector<std::future<int>> results;
    for (int i = 0; i < 20; ++i)
        results.push_back (pool.enqueue ([i] { return i * i; }));

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (results[static_cast<std::size_t> (i)].get(), i * i);

    // Not tied to one result type: void jobs and move-only captures work too.
    std::atomic<int> calls { 0 };
    pool.enqueue ([&calls] { ++calls; }).get();
    EXPECT_EQ (calls.load(), 1);

    auto owned = std::make_unique<int> (5);
    EXPECT_EQ (pool.enqueue ([p = std::move (owned)] { return *p + 1; }).get(), 6);
}

TEST (ThreadPool, OneThreadRunsJobsInTheOrderQueued)
{
    ThreadPool pool (1);
    TestGate release;
    std::vector<int> order; // only the single worker writes it; read after the futures

    auto first = pool.enqueue ([&] { return release.waitFor(); });
    std::vector<std::future<void>> rest;
    for (int i = 1; i <= 5; ++i)
        rest.push_back (pool.enqueue ([&order, i] { order.push_back (i); }));

    release.open();
    EXPECT_TRUE (first.get());
    for (auto& f : rest)
        f.get();

    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST (ThreadPool, AnExceptionInAJobReachesTheCallerThroughItsFuture)
{
    ThreadPool pool (1);

    auto failing = pool.enqueue ([]() -> int { throw std::runtime_error ("render failed"); });

    // The worker survives the job's exception. Waiting for the next job also makes the worker
    // drop its share of the failed task before the exception is read here, so the exception is
    // freed on this thread: ThreadSanitizer cannot see the reference count that libstdc++ keeps
    // on an exception_ptr and would report the worker's release as a race.
    EXPECT_EQ (pool.enqueue ([] { return 42; }).get(), 42);

    try
    {
        failing.get();
        FAIL() << "the job's exception was lost";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "render failed");
    }
}

// A pool of one thread whose worker is held inside a first job, with more jobs queued behind it.
class ThreadPoolHeld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        blocker = pool.enqueue (
            [this]
            {
                started.open();
                return release.waitFor();
            });

        ASSERT_TRUE (started.waitFor());

        for (int i = 0; i < 3; ++i)
            queued.push_back (pool.enqueue ([this] { ++queuedRuns; }));
    }

    void TearDown() override
    {
        release.open(); // never leave the worker waiting out its timeout
    }

    // A job queued after shutdown has begun is dropped at once, so its future is ready at once;
    // before that it would wait in the queue behind the held worker.
    bool waitUntilShutdownBegins()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (auto probe = pool.enqueue ([] {}); isReady (probe))
                return true;

            std::this_thread::yield();
        }

        return false;
    }

    TestGate started, release;
    std::atomic<int> queuedRuns { 0 };
    std::future<bool> blocker;
    std::vector<std::future<void>> queued;
    ThreadPool pool { 1 }; // last, so that it stops before what its jobs use goes away
};

TEST_F (ThreadPoolHeld, ShutdownLetsTheRunningJobFinishAndDropsTheQueuedOnes)
{
    std::thread closer ([this] { pool.shutdown(); });

    const bool shutdownBegan = waitUntilShutdownBegins();
    release.open();
    closer.join();

    ASSERT_TRUE (shutdownBegan);
    EXPECT_TRUE (blocker.get());
    EXPECT_EQ (queuedRuns.load(), 0);

    // Broken at once, while the pool still exists, so that no caller waits forever.
    for (auto& f : queued)
        EXPECT_TRUE (isBroken (f));
}

TEST (ThreadPool, DestructionWithQueuedJobsLeavesNoFutureWaiting)
{
    auto pool = std::make_unique<ThreadPool> (1);
    TestGate started, release;
    auto blocker = pool->enqueue (
        [&]
        {
            started.open();
            return release.waitFor();
        });
    ASSERT_TRUE (started.waitFor());

    std::vector<std::future<int>> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back (pool->enqueue ([i] { return i; }));

    std::thread destroyer ([&pool] { pool.reset(); });
    release.open();
    destroyer.join();

    EXPECT_TRUE (blocker.get());

    // Whether a queued job got in before the stop is a race; either way every future is settled.
    for (auto& f : queued)
    {
        ASSERT_TRUE (isReady (f));
        try
        {
            f.get();
        }
        catch (const std::future_error& e)
        {
            EXPECT_EQ (e.code(), std::future_errc::broken_promise);
        }
    }
}

TEST_F (ThreadPoolHeld, AJobQueuedAfterShutdownIsDroppedAtOnce)
{
    release.open();
    pool.shutdown();

    auto late = pool.enqueue ([] { return 1; });
    EXPECT_TRUE (isBroken (late));
}

TEST (ThreadPool, ShutdownTwiceAndShutdownThenDestructionAreSafe)
{
    auto pool = std::make_unique<ThreadPool> (2);
    EXPECT_EQ (pool->enqueue ([] { return 3; }).get(), 3);

    pool->shutdown();
    pool->shutdown();
    pool.reset();
    SUCCEED();
}

TEST (ThreadPool, ConcurrentShutdownsJoinEachWorkerOnce)
{
    ThreadPool pool (4);
    std::thread a ([&pool] { pool.shutdown(); });
    std::thread b ([&pool] { pool.shutdown(); });
    a.join();
    b.join();
    SUCCEED();
}

TEST (ThreadPool, StoppingRightAfterStartingNeverHangs)
{
    // A stop request that a worker could miss between testing the queue and going to sleep
    // would hang one of these joins.
    for (int i = 0; i < 200; ++i)
    {
        ThreadPool pool (2);
        auto f = pool.enqueue ([i] { return i; });
        pool.shutdown();
        ASSERT_TRUE (isReady (f));
    }
}

// The pool's threads render audio: flush-to-zero is on there, although the thread that made the
// pool (the host's) has it off and keeps it off.
TEST (ThreadPool, WorkersFlushDenormalsWhateverTheirCreatorHas)
{
    std::thread (
        []
        {
            _mm_setcsr (_mm_getcsr() & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON));
            ThreadPool pool (2);
            auto flushed = pool.enqueue ([] { return platform::areDenormalsFlushed(); });
            EXPECT_TRUE (flushed.get());
            EXPECT_FALSE (platform::areDenormalsFlushed());
        })
        .join();
}

TEST (ThreadPool, NeedsAtLeastOneThread)
{
    EXPECT_THROW (ThreadPool (0), std::invalid_argument);
    EXPECT_THROW (ThreadPool (-1), std::invalid_argument);
}

} // namespace
} // namespace kelm
