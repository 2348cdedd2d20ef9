#include "framework/threads/UpdateSequencer.h"
#include "platform/vector/FloatingPointModes.h"
#include "tests/framework/threads/TestGate.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm
{
namespace
{

using test::TestGate;
using namespace std::chrono_literals;
using Result = std::shared_ptr<int>;
using Sequencer = UpdateSequencer<Result>;

Sequencer::Job returning (int value)
{
    return [value] { return std::make_shared<int> (value); };
}

// The value a result holds; -1 for an empty result, so that a fault fails instead of crashing.
int valueOf (const Result& result)
{
    return result != nullptr ? *result : -1;
}

// Tries attempt until it succeeds, the way an owner's audio thread asks again on later blocks;
// bounded so that a fault fails the test instead of hanging it.
template <typename Attempt>
bool keepTrying (Attempt attempt)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (attempt())
            return true;
        std::this_thread::yield();
    }
    return false;
}

// Collects the next result.
bool waitForResult (Sequencer& sequencer, Result& out)
{
    return keepTrying ([&] { return sequencer.takeResult (out); });
}

// Posts job as the audio thread does, asking again while the worker holds the job lock.
bool tryPostUntilTaken (Sequencer& sequencer, const Sequencer::Job& job)
{
    return keepTrying ([&] { return sequencer.tryPost (job); });
}

// A job that says when it has started and then holds the worker until released.
struct HeldJob
{
    Sequencer::Job job (int value)
    {
        return [this, value]
        {
            started.open();
            finished = release.waitFor();
            return std::make_shared<int> (value);
        };
    }

    TestGate started, release;
    std::atomic<bool> finished { false };
};

TEST (UpdateSequencer, TakeResultIsFalseUntilAJobFinishesThenTrueOnce)
{
    Sequencer sequencer;
    auto out = std::make_shared<int> (-1);
    const auto untouched = out;

    EXPECT_FALSE (sequencer.takeResult (out));
    EXPECT_EQ (out, untouched);

    sequencer.post (returning (7));
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 7);

    const auto taken = out;
    EXPECT_FALSE (sequencer.takeResult (out));
    EXPECT_EQ (out, taken);
    EXPECT_FALSE (sequencer.isPending());
}

// The worker warms rebuilt filters up with real audio: flush-to-zero is on there, although the
// owner's thread (the host's) has it off and keeps it off.
TEST (UpdateSequencer, TheWorkerFlushesDenormalsWhateverItsOwnerHas)
{
    std::thread (
        []
        {
            _mm_setcsr (_mm_getcsr() & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON));
            Sequencer sequencer;
            sequencer.post ([] { return std::make_shared<int> (platform::areDenormalsFlushed() ? 1 : 0); });
            Result out;
            ASSERT_TRUE (waitForResult (sequencer, out));
            EXPECT_EQ (valueOf (out), 1);
            EXPECT_FALSE (platform::areDenormalsFlushed());
        })
        .join();
}

TEST (UpdateSequencer, TheNewestPostedJobReplacesThoseNotYetStarted)
{
    Sequencer sequencer;
    HeldJob held;
    std::atomic<int> runs[3] { { 0 }, { 0 }, { 0 } };

    sequencer.post (held.job (1));
    ASSERT_TRUE (held.started.waitFor());

    // A running job is not pending, and neither query waits for it.
    EXPECT_FALSE (sequencer.isPending());
    Result out;
    EXPECT_FALSE (sequencer.takeResult (out));

    for (int i = 0; i < 3; ++i)
        sequencer.post (
            [&runs, i]
            {
                ++runs[i];
                return std::make_shared<int> (10 + i);
            });

    EXPECT_TRUE (sequencer.isPending());
    held.release.open();

    // The held job's result may be seen first, or already replaced by the newest one.
    do
    {
        ASSERT_TRUE (waitForResult (sequencer, out));
        EXPECT_TRUE (valueOf (out) == 1 || valueOf (out) == 12) << valueOf (out);
    } while (valueOf (out) != 12);

    EXPECT_EQ (runs[0].load(), 0);
    EXPECT_EQ (runs[1].load(), 0);
    EXPECT_EQ (runs[2].load(), 1);
    EXPECT_FALSE (sequencer.isPending());
}

TEST (UpdateSequencer, AnUncollectedResultIsReplacedAndReleasedByTheNextOne)
{
    Sequencer sequencer;
    std::weak_ptr<int> firstResult;
    TestGate firstStarted, releaseFirst, secondStarted;
    HeldJob marker;

    sequencer.post (
        [&]
        {
            firstStarted.open();
            releaseFirst.waitFor();
            auto result = std::make_shared<int> (1);
            firstResult = result;
            return result;
        });
    ASSERT_TRUE (firstStarted.waitFor());

    // Posted while the first runs: it runs next.
    sequencer.post (
        [&]
        {
            secondStarted.open();
            return std::make_shared<int> (2);
        });
    releaseFirst.open();
    ASSERT_TRUE (secondStarted.waitFor());

    // Once a third job has started, the second has stored its result.
    sequencer.post (marker.job (3));
    ASSERT_TRUE (marker.started.waitFor());

    EXPECT_TRUE (firstResult.expired());
    Result out;
    ASSERT_TRUE (sequencer.takeResult (out));
    EXPECT_EQ (valueOf (out), 2);
    EXPECT_FALSE (sequencer.takeResult (out));

    marker.release.open();
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 3);
}

TEST (UpdateSequencer, AJobThatThrowsKeepsThePreviousResultAndTheWorkerGoesOn)
{
    Sequencer sequencer;
    HeldJob first, marker;
    TestGate throwerStarted;

    sequencer.post (first.job (1));
    ASSERT_TRUE (first.started.waitFor());

    sequencer.post (
        [&]() -> Result
        {
            throwerStarted.open();
            throw std::runtime_error ("build failed");
        });
    first.release.open();
    ASSERT_TRUE (throwerStarted.waitFor());

    // The marker starts only after the thrower has been dealt with.
    sequencer.post (marker.job (3));
    ASSERT_TRUE (marker.started.waitFor());

    Result out;
    ASSERT_TRUE (sequencer.takeResult (out));
    EXPECT_EQ (valueOf (out), 1);
    EXPECT_FALSE (sequencer.takeResult (out));

    marker.release.open();
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 3);
}

TEST (UpdateSequencer, CancelDropsThePendingJob)
{
    Sequencer sequencer;
    HeldJob held;
    std::atomic<int> cancelledRuns { 0 };

    sequencer.post (held.job (1));
    ASSERT_TRUE (held.started.waitFor());

    sequencer.post (
        [&]
        {
            ++cancelledRuns;
            return std::make_shared<int> (2);
        });
    sequencer.cancel();
    EXPECT_FALSE (sequencer.isPending());

    // The running job still finishes and stores its result.
    held.release.open();
    Result out;
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 1);

    sequencer.post (returning (3));
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 3);
    EXPECT_EQ (cancelledRuns.load(), 0);
}

TEST (UpdateSequencer, CancelDropsTheReadyResultButNotTheRunningJob)
{
    Sequencer sequencer;
    HeldJob first, second;

    sequencer.post (first.job (1));
    ASSERT_TRUE (first.started.waitFor());
    sequencer.post (second.job (2));
    first.release.open();
    ASSERT_TRUE (second.started.waitFor()); // the first result is stored and ready

    sequencer.cancel();
    Result out;
    EXPECT_FALSE (sequencer.takeResult (out));

    second.release.open();
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 2);
}

TEST (UpdateSequencer, DestroyingWithAJobPendingRunsItOnce)
{
    std::atomic<int> runs { 0 };
    auto sequencer = std::make_unique<Sequencer>();

    sequencer->post (
        [&runs]
        {
            ++runs;
            return Result();
        });
    sequencer.reset();

    EXPECT_EQ (runs.load(), 1);
}

TEST (UpdateSequencer, DestroyingWhileAJobRunsLetsItFinishAndJoins)
{
    HeldJob held;
    auto sequencer = std::make_unique<Sequencer>();

    sequencer->post (held.job (1));
    ASSERT_TRUE (held.started.waitFor());

    std::thread destroyer ([&sequencer] { sequencer.reset(); });
    held.release.open();
    destroyer.join();

    EXPECT_TRUE (held.finished.load());
}

TEST (UpdateSequencer, StoppingTheWorkerWaitsForTheRunningJobAndNoLaterJobRuns)
{
    // An owner stops the worker before its own parts go: the job running then finishes inside
    // the call, and nothing posted afterwards ever runs.
    HeldJob held;
    std::atomic<int> laterRuns { 0 };
    Sequencer sequencer;

    sequencer.post (held.job (1));
    ASSERT_TRUE (held.started.waitFor());
    std::thread stopper ([&sequencer] { sequencer.stopWorker(); });
    held.release.open();
    stopper.join();
    EXPECT_TRUE (held.finished.load());

    sequencer.post (
        [&laterRuns]
        {
            ++laterRuns;
            return Result();
        });
    sequencer.stopWorker(); // again: harmless
    std::this_thread::sleep_for (20ms);
    EXPECT_EQ (laterRuns.load(), 0);
}

TEST (UpdateSequencer, WaitingUntilIdleEndsOnceTheJobsResultIsStoredOrNothingIsLeftToRun)
{
    Sequencer sequencer;
    sequencer.waitUntilIdle(); // nothing posted: at once

    // A running job: the wait ends with its result ready.
    HeldJob held;
    sequencer.post (held.job (1));
    ASSERT_TRUE (held.started.waitFor());
    TestGate waited;
    std::thread owner (
        [&]
        {
            sequencer.waitUntilIdle();
            waited.open();
        });
    EXPECT_FALSE (waited.waitFor (20ms));
    held.release.open();
    EXPECT_TRUE (waited.waitFor());
    owner.join();
    Result out;
    EXPECT_TRUE (sequencer.takeResult (out));
    EXPECT_EQ (valueOf (out), 1);

    // A job posted behind a running one, then dropped: the wait ends with the running one.
    HeldJob second;
    sequencer.post (second.job (2));
    ASSERT_TRUE (second.started.waitFor());
    sequencer.post (returning (3));
    sequencer.cancel();
    second.release.open();
    sequencer.waitUntilIdle();
    EXPECT_TRUE (sequencer.takeResult (out));
    EXPECT_EQ (valueOf (out), 2);

    // After the worker stopped, a post never runs and nobody waits for it.
    sequencer.stopWorker();
    sequencer.post (returning (4));
    sequencer.waitUntilIdle();
    EXPECT_FALSE (sequencer.takeResult (out));
}

// Waking a sleeping worker is a system call, which the audio thread should not make: after a
// job the worker polls for the next one, so that the tryPosts of a burst of changes hand their
// jobs over without waking it. The polling period here outlasts the test on any machine.
TEST (UpdateSequencer, TryPostsAfterAJobHandTheirJobsToThePollingWorkerWithoutWakingIt)
{
    Sequencer sequencer (std::chrono::hours (1));
    Result out;
    sequencer.post (returning (1));
    ASSERT_TRUE (waitForResult (sequencer, out));

    for (int value = 2; value <= 5; ++value)
    {
        ASSERT_TRUE (tryPostUntilTaken (sequencer, returning (value)));
        ASSERT_TRUE (waitForResult (sequencer, out));
        EXPECT_EQ (valueOf (out), value);
    }
    EXPECT_EQ (sequencer.countWakeUps(), 0);
}

// Without a polling period the worker sleeps after each job: a tryPost must then wake it, also
// when it comes while the worker is on its way to sleep (a wake-up lost there would leave the
// job waiting for ever).
TEST (UpdateSequencer, ATryPostWakesAWorkerThatNoLongerPolls)
{
    Sequencer sequencer (std::chrono::milliseconds (0));
    Result out;
    for (int value = 1; value <= 200; ++value)
    {
        ASSERT_TRUE (tryPostUntilTaken (sequencer, returning (value)));
        ASSERT_TRUE (waitForResult (sequencer, out)) << "job " << value << " never ran";
        EXPECT_EQ (valueOf (out), value);
        if (value % 20 == 0)
            std::this_thread::sleep_for (1ms); // also a worker that is fast asleep
    }
}

// The audio thread posts the jobs: handing one over allocates nothing, whatever it captures
// (three pointers here, more than a std::function keeps without allocating).
TEST (UpdateSequencer, TryPostingAJobAllocatesNothing)
{
    Sequencer sequencer;
    const int first = 1, second = 2, third = 4;
    {
        const test::AllocationGuard allocations;
        ASSERT_TRUE (keepTrying (
            [&] {
                return sequencer.tryPost ([a = &first, b = &second, c = &third] { return std::make_shared<int> (*a + *b + *c); });
            }));
        EXPECT_EQ (allocations.getNewCount(), 0);
    }

    Result out;
    ASSERT_TRUE (waitForResult (sequencer, out));
    EXPECT_EQ (valueOf (out), 7);
}

// What a job may capture is settled at compile time: as much as its room holds, and nothing that
// owns memory, whose copy or release would allocate or free on the audio thread.
TEST (UpdateSequencer, AJobHoldsFourPointersAndNothingThatOwnsMemory)
{
    const int values[5] { 1, 2, 4, 8, 16 };
    const int *a = &values[0], *b = &values[1], *c = &values[2], *d = &values[3], *e = &values[4];

    const auto fourPointers = [a, b, c, d] { return std::make_shared<int> (*a + *b + *c + *d); };
    const auto fivePointers = [a, b, c, d, e] { return std::make_shared<int> (*a + *b + *c + *d + *e); };
    const auto sharedCapture = [shared = std::make_shared<int> (1)] { return shared; };
    const auto functionCapture = [function = std::function<Result()>()] { return function(); };

    static_assert (Sequencer::Job::holds<decltype (fourPointers)>);
    static_assert (! Sequencer::Job::holds<decltype (fivePointers)>);
    static_assert (! Sequencer::Job::holds<decltype (sharedCapture)>);
    static_assert (! Sequencer::Job::holds<decltype (functionCapture)>);

    // A job and its copies run with every capture intact.
    const Sequencer::Job job = fourPointers;
    Sequencer::Job copy;
    EXPECT_FALSE (copy);
    copy = job;
    ASSERT_TRUE (copy);
    EXPECT_EQ (valueOf (copy()), 15);
    EXPECT_EQ (valueOf (job()), 15);
}

TEST (UpdateSequencer, DestroyingAnIdleSequencerNeverHangs)
{
    // A stop request that the worker could miss between its test and its wait would hang here.
    for (int i = 0; i < 200; ++i)
        Sequencer sequencer;

    SUCCEED();
}

TEST (UpdateSequencer, ResultsNeverGoBackwardsWhilePostingAndTakingConcurrently)
{
    constexpr int lastJob = 2000;
    Sequencer sequencer;

    std::thread poster (
        [&sequencer]
        {
            for (int i = 1; i <= lastJob; ++i)
                sequencer.post (returning (i));
        });

    // The worker always takes the newest job posted, so results only move forward.
    int latest = 0;
    bool stuck = false;
    Result out;

    while (latest < lastJob && ! stuck)
    {
        stuck = ! waitForResult (sequencer, out);

        if (! stuck)
        {
            EXPECT_GT (valueOf (out), latest);
            latest = valueOf (out);
        }
    }

    poster.join();
    EXPECT_FALSE (stuck) << "no result after " << latest;
}

} // namespace
} // namespace kelm
