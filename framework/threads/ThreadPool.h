#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kelm
{

/** A fixed set of worker threads that run queued jobs, oldest first, and hand each result (or
    the exception the job threw) back through a future.

    Locks: `mutex` guards the job queue and the stop flag and pairs with `condition`; jobs run
    without it. `lifecycleMutex` serialises shutdowns; it is taken only by shutdown, never by a
    worker, and is never held while `mutex` is waited on.

    After shutdown no job runs: jobs still queued are dropped unrun and their futures report a
    broken promise (std::future_error) at once, so a caller waiting on one never hangs. */
class ThreadPool
{
public:
    /** Starts numThreads workers. Throws std::invalid_argument for fewer than one thread (its
        futures would never be ready) and std::system_error when a thread cannot be started, in
        which case the workers already started are stopped and joined first. Allocates. */
    explicit ThreadPool (int numThreads);

    /** Shuts down (see shutdown). */
    virtual ~ThreadPool();

    ThreadPool (const ThreadPool&) = delete;
    ThreadPool& operator= (const ThreadPool&) = delete;

    /** Queues job and returns the future of its result; an exception thrown by the job reaches
        the caller through that future. After shutdown the job is dropped and the future is
        already broken. Any thread, including the audio thread: allocates the queued task and
        takes the queue lock only for the append, never waiting for a job. */
    template <typename Job>
    auto enqueue (Job&& job) -> std::future<std::invoke_result_t<std::decay_t<Job>&>>
    {
        using Result = std::invoke_result_t<std::decay_t<Job>&>;

        auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Job> (job));
        auto future = task->get_future();
        push ([task] { (*task)(); });
        return future;
    }

    /** Stops the workers: a job that is running finishes, queued jobs are dropped unrun (their
        futures break), and every worker is joined before this returns. Safe to call more than
        once and from more than one thread. Called by the owner, never from one of the pool's
        own jobs (a worker cannot join itself); it waits for the running jobs to finish. */
    void shutdown();

private:
    void push (std::function<void()> job);
    void workerLoop();

    std::vector<std::thread> threads;
    std::list<std::function<void()>> jobs;
    std::mutex mutex;
    std::condition_variable condition;
    bool stop = false; // guarded by mutex, so that no worker can miss the wake-up that follows it
    std::mutex lifecycleMutex;
};

} // namespace kelm
