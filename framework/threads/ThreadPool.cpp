#include "framework/threads/ThreadPool.h"

#include "platform/vector/FloatingPointModes.h"

#include <stdexcept>

namespace kelm
{

ThreadPool::ThreadPool (int numThreads)
{
    if (numThreads < 1)
        throw std::invalid_argument ("ThreadPool: at least one thread is needed");

    threads.reserve (static_cast<std::size_t> (numThreads));

    try
    {
        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([this] { workerLoop(); });
    }
    catch (...)
    {
        // Destroying a joinable std::thread ends the process; stop the ones that did start.
        shutdown();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    shutdown();
}

void ThreadPool::shutdown()
{
    const std::lock_guard<std::mutex> lifecycleLock (lifecycleMutex);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stop = true;
    }

    condition.notify_all();

    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();

    // Destroyed outside the lock: a dropped task breaks its future, and the job's captures may
    // run destructors of their own.
    std::list<std::function<void()>> dropped;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        dropped.swap (jobs);
    }
}

void ThreadPool::push (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (stop)
            return; // job is destroyed unrun on return, which breaks its future

        jobs.push_back (std::move (job));
    }

    condition.notify_one();
}

void ThreadPool::workerLoop()
{
    // A thread of ours: it keeps flush-to-zero on, whatever the thread that made the pool had.
    platform::flushDenormalsOnThisThread();

    for (;;)
    {
        std::function<void()> job;

        {
            std::unique_lock<std::mutex> lock (mutex);
            condition.wait (lock, [this] { return stop || ! jobs.empty(); });

            if (stop)
                return;

            job = std::move (jobs.front());
            jobs.pop_front();
        }

        // A packaged task stores whatever its callable throws in its future, so nothing escapes.
        job();
    }
}

} // namespace kelm
