#pragma once

#include "framework/threads/InlineJob.h"
#include "platform/vector/FloatingPointModes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

namespace kelm
{

/** One background worker that runs posted jobs, where the newest posted job replaces any job
    not yet started, and keeps the result of the last finished job until its owner takes it.

    Lets an owner on the audio thread have slow objects built without ever waiting for the
    work: it posts a job, carries on, and picks up the result on a later block.

    Waking a sleeping worker is a system call, which the audio thread should not make: after a
    job the worker polls for the next one (every pollInterval, for the polling period given at
    construction), so that the posts of a burst of changes (automation, program switches) hand
    their job over without waking it. Only a tryPost to a worker that has gone to sleep wakes it.

    Locks, never held together:
    - job lock (`jobMutex`, with `jobCondition` and `idleCondition`): the posted job, the
      pending and running flags and the stop request. Held only to hand a job over or to mark
      one done, never while one runs.
    - result lock (`resultMutex`): the finished result and the ready flag. Held only to move a
      result in or out, never while a job runs; whatever a result replaces is released after the
      lock is let go.

    T is cheap to move and default-constructible, its default value being "no result" (in the
    engine a std::shared_ptr). A job is an InlineJob: posting, replacing and dropping one never
    allocates or frees, and a job whose captures could is refused at compile time. */
template <typename T>
class UpdateSequencer
{
public:
    /** The room for a job's captures: four pointers. */
    static constexpr std::size_t jobCaptureBytes = 4 * sizeof (void*);
    using Job = InlineJob<T, jobCaptureBytes>;

    /** How often a polling worker looks for a posted job: about a block of audio. */
    static constexpr std::chrono::milliseconds pollInterval { 2 };

    /** Starts the worker, which polls for pollingPeriod after each job. Throws
        std::system_error when it cannot be started. */
    explicit UpdateSequencer (std::chrono::milliseconds period = std::chrono::seconds (2))
        : pollingPeriod (period),
          worker ([this] { run(); })
    {
    }

    /** stopWorker. */
    virtual ~UpdateSequencer() { stopWorker(); }

    /** Sets the stop request under the job lock, wakes the worker and joins it. A job that is
        running finishes first; a job pending while the worker waits runs once before it ends
        (cancel first to drop it). Later posts are kept but never run. Idempotent. Called by the
        owner, never from a job; waits. */
    void stopWorker()
    {
        {
            const std::lock_guard<std::mutex> lock (jobMutex);
            stop = true;
        }

        jobCondition.notify_one();
        if (worker.joinable())
            worker.join();
    }

    UpdateSequencer (const UpdateSequencer&) = delete;
    UpdateSequencer& operator= (const UpdateSequencer&) = delete;

    /** Makes job the next one to run, dropping unrun any job posted earlier and not yet taken,
        and wakes the worker (also a polling one: an owner that waits for the job, offline,
        should not wait for the next poll). An owner thread that may make system calls: takes the
        job lock for the hand-over only, never waits for a running job. */
    void post (const Job& job)
    {
        {
            const std::lock_guard<std::mutex> lock (jobMutex);
            pendingJob = job;
            pending = true;
        }

        jobCondition.notify_one();
    }

    /** As post, but never waits, and wakes the worker only when it sleeps: a worker that
        polls (after a job) or runs one finds the job without it. When the worker holds the job
        lock at this moment, nothing is posted and the result is false (the caller posts again
        later). The audio thread. */
    bool tryPost (const Job& job)
    {
        bool wake = false;
        {
            const std::unique_lock<std::mutex> lock (jobMutex, std::try_to_lock);
            if (! lock.owns_lock())
                return false;
            pendingJob = job;
            pending = true;
            wake = sleeping;
            if (wake)
                ++wakeUpCount;
        }

        if (wake)
            jobCondition.notify_one();
        return true;
    }

    /** The tryPosts that had to wake a sleeping worker (a system call on the caller's thread),
        since construction. Any thread; takes the job lock. */
    std::int64_t countWakeUps()
    {
        const std::lock_guard<std::mutex> lock (jobMutex);
        return wakeUpCount;
    }

    /** Waits until no posted job waits to be taken and none runs (its result is then stored),
        or the worker has stopped. For an owner that may wait for the work (an offline render);
        never from a job. Takes the job lock. */
    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock (jobMutex);
        idleCondition.wait (lock, [this] { return stopped || (! pending && ! running); });
    }

    /** True while a posted job has not yet been taken by the worker (a job that is running is no
        longer pending). Any thread but the audio thread: waits for the job lock, which the worker
        holds only for a moment. */
    bool isPending()
    {
        const std::lock_guard<std::mutex> lock (jobMutex);
        return pending;
    }

    /** When a finished result is ready, moves it into out, clears the ready flag and returns
        true; otherwise returns false and leaves out alone. Each finished result is taken once.
        Audio thread: never waits. It only tries the result lock, and when the worker is storing
        a result at that instant it returns false and the result is there on the next call. */
    bool takeResult (T& out)
    {
        // Most blocks find no result: a load tells them so without touching the lock.
        if (! ready.load (std::memory_order_acquire))
            return false;

        std::unique_lock<std::mutex> lock (resultMutex, std::try_to_lock);

        if (! lock.owns_lock() || ! ready.load())
            return false;

        ready.store (false);
        T taken = std::move (result);
        result = T {};
        lock.unlock();

        out = std::move (taken);
        return true;
    }

    /** Drops the pending job and the ready result. A job that is already running still finishes
        and stores its result. Owner thread, not the audio thread: takes each lock in turn and
        releases the dropped result on the calling thread. */
    void cancel()
    {
        T droppedResult {};

        {
            const std::lock_guard<std::mutex> lock (jobMutex);
            pendingJob = Job {};
            pending = false;
        }
        idleCondition.notify_all();

        {
            const std::lock_guard<std::mutex> lock (resultMutex);
            std::swap (droppedResult, result);
            ready.store (false);
        }
    }

private:
    // The worker thread's loop. The worker builds and warms up filters with real audio: it keeps
    // flush-to-zero on, whatever the owner's thread (the host's) has.
    void run()
    {
        platform::flushDenormalsOnThisThread();

        for (;;)
        {
            Job job;

            {
                std::unique_lock<std::mutex> lock (jobMutex);
                waitForJob (lock);

                if (! pending)
                    break;

                job = pendingJob;
                pendingJob = Job {};
                pending = false;
                running = true;
            }

            runAndStore (job);

            bool stopping = false;
            {
                const std::lock_guard<std::mutex> lock (jobMutex);
                running = false;
                stopping = stop;
                pollUntil = Clock::now() + pollingPeriod;
            }
            idleCondition.notify_all();

            if (stopping)
                break;
        }

        // Later posts never run: nobody may wait for them.
        {
            const std::lock_guard<std::mutex> lock (jobMutex);
            stopped = true;
        }
        idleCondition.notify_all();
    }

    // Returns, with lock (the job lock) held, once a job is pending or the stop is requested:
    // polling every pollInterval until pollUntil, then asleep until a post or stopWorker wakes
    // it. The flag tells tryPost, under the same lock, whether it must wake the worker.
    void waitForJob (std::unique_lock<std::mutex>& lock)
    {
        const auto jobOrStop = [this] { return stop || pending; };
        while (! jobOrStop() && Clock::now() < pollUntil)
            jobCondition.wait_for (lock, pollInterval);
        if (jobOrStop())
            return;

        sleeping = true;
        jobCondition.wait (lock, jobOrStop);
        sleeping = false;
    }

    // Runs job without any lock held and stores its result with the ready flag. A job that
    // throws leaves the previous result and ready flag as they were, so the owner keeps what it
    // had and the worker stays usable.
    void runAndStore (const Job& job)
    {
        T value {};

        try
        {
            value = job();
        }
        catch (const std::exception& e)
        {
            std::cerr << "UpdateSequencer: job failed: " << e.what() << std::endl;
            return;
        }
        catch (...)
        {
            std::cerr << "UpdateSequencer: job failed" << std::endl;
            return;
        }

        {
            const std::lock_guard<std::mutex> lock (resultMutex);
            std::swap (result, value);
            ready.store (true);
        }
        // value now holds the replaced result, released here outside the lock.
    }

    using Clock = std::chrono::steady_clock;

    const std::chrono::milliseconds pollingPeriod;
    bool stop = false;    // guarded by jobMutex
    bool stopped = false; // the worker has ended (guarded by jobMutex)
    std::mutex jobMutex;
    Job pendingJob;                 // guarded by jobMutex
    bool pending = false;           // guarded by jobMutex
    bool running = false;           // a taken job has not yet stored its result (guarded by jobMutex)
    bool sleeping = false;          // the worker waits for a wake-up, not polling (guarded by jobMutex)
    Clock::time_point pollUntil {}; // the worker polls until then (guarded by jobMutex)
    std::int64_t wakeUpCount = 0;   // guarded by jobMutex
    std::condition_variable jobCondition;
    std::condition_variable idleCondition; // signalled when a job ends, a cancel drops one, or the worker ends
    std::mutex resultMutex;
    T result {};                       // guarded by resultMutex
    std::atomic<bool> ready { false }; // written under resultMutex; takeResult peeks first
    std::thread worker;                // last, so that it starts after everything it uses
};

} // namespace kelm
