/*
 * Runs ModuleSetUp on small lists of named steps, each holding a start and a release function, and
 * checks what its constructor and destructor do with them. Most tests build the steps through
 * StepLog, let the set-up live in an inner block, and compare the log before and after that block
 * ends. The remaining tests look at the thread's floating-point modes, at the names and order of
 * the real module steps, and at what is left of the shared theme and toolkit after a release.
 */
#include "product/ModuleSetUp.h"

#include "host/editor/EditorToolkit.h"
#include "host/editor/SharedLookAndFeel.h"
#include "platform/vector/FloatingPointModes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm::test
{
namespace
{

using ::testing::ElementsAre;

/** Steps that log what runs, in order. */
struct StepLog
{
    // The steps append here through a captured pointer, also while ModuleSetUp is being destroyed,
    // so a log must be declared before the set-up and outlive it.
    std::vector<std::string> entries;

    ModuleSetUpStep step (const std::string& name, bool failsToStart = false)
    {
        return { name,
                 [this, name, failsToStart]
                 {
                     // Logged before the throw, so a step that fails still shows that it was
                     // started.
                     entries.push_back ("start " + name);
                     if (failsToStart)
                         throw std::runtime_error (name + " is broken");
                 },
                 [this, name] { entries.push_back ("release " + name); } };
    }
};

TEST (ModuleSetUpTest, StartsInOrderAndReleasesInReverse)
{
    StepLog log;
    {
        const ModuleSetUp setUp ({ log.step ("a"), log.step ("b"), log.step ("c") });
        EXPECT_THAT (log.entries, ElementsAre ("start a", "start b", "start c"));
        EXPECT_THAT (setUp.getInitialisedSteps(), ElementsAre ("a", "b", "c"));
    }
    EXPECT_THAT (log.entries, ElementsAre ("start a", "start b", "start c", "release c", "release b", "release a"));
}

// The set-up and release run on a host's thread: a step that changes its floating-point modes (a
// library that turns flush-to-zero on) must not change the host's arithmetic.
TEST (ModuleSetUpTest, StartAndReleaseLeaveTheCallingThreadsModes)
{
    std::thread (
        []
        {
            // Both modes are cleared first, on a thread of its own, so that a mode found on later
            // can only come from the steps and the test runner's thread stays as it was.
            _mm_setcsr (_mm_getcsr() & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON));
            const auto flushes = [] { platform::flushDenormalsOnThisThread(); };
            {
                // The same function serves as start and release: the check inside the block covers
                // the start, the one after it the release.
                const ModuleSetUp setUp ({ { "flushing step", flushes, flushes } });
                EXPECT_FALSE (platform::areDenormalsFlushed());
            }
            EXPECT_FALSE (platform::areDenormalsFlushed());
        })
        .join();
}

TEST (ModuleSetUpTest, AFailingStepIsReportedAndNeverReleased)
{
    StepLog log;
    testing::internal::CaptureStderr();
    {
        // The exception from "b" must not leave the constructor or stop the list: "c" still
        // starts, and only "a" and "c" count as initialised.
        const ModuleSetUp setUp ({ log.step ("a"), log.step ("b", true), log.step ("c") });
        EXPECT_THAT (setUp.getInitialisedSteps(), ElementsAre ("a", "c"));
    }
    const auto errors = testing::internal::GetCapturedStderr();

    EXPECT_THAT (log.entries, ElementsAre ("start a", "start b", "start c", "release c", "release a"));
    EXPECT_THAT (errors, testing::HasSubstr ("b is broken"));
}

TEST (ModuleSetUpTest, StepsWithNothingToDoAreAllowed)
{
    StepLog log;
    {
        // An empty start function counts as a success, so "nothing" is listed as initialised
        // although it logs no entry.
        const ModuleSetUp setUp ({ log.step ("a"), { "nothing", {}, {} }, log.step ("c") });
        EXPECT_THAT (setUp.getInitialisedSteps(), ElementsAre ("a", "nothing", "c"));
    }
    EXPECT_THAT (log.entries, ElementsAre ("start a", "start c", "release c", "release a"));
}

TEST (ModuleSetUpTest, TheModuleStartsInTheDocumentedOrder)
{
    // Only the names are read here; no step is run.
    std::vector<std::string> names;
    for (const auto& step : getModuleSetUpSteps())
        names.push_back (step.name);

    EXPECT_THAT (names, ElementsAre ("factory programs", "shared look-and-feel", "translation hook", "global settings",
                                     "engine statics", "icon font", "editor factories"));
}

TEST (ModuleSetUpDeathTest, UnloadDeletesAThemeThatInstancesLeftBehind)
{
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a fork. Exit code 1 means that the set-up made no theme or toolkit, 2 that something
    // remained after the release, and 0 that both are gone and the user count is back to zero.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In a child process, so that this process keeps its module set-up: a host that never deleted
    // its last instance leaves the shared theme alive; unloading the module deletes it and
    // removes the toolkit.
    EXPECT_EXIT (
        {
            {
                const ModuleSetUp setUp;
                addSharedLookAndFeelUser();
                if (sharedLookAndFeel() == nullptr || EditorToolkit::get() == nullptr)
                    std::exit (1);
            }
            std::exit (sharedLookAndFeel() == nullptr && sharedLookAndFeelUsers() == 0 && EditorToolkit::get() == nullptr ? 0 : 2);
        },
        ::testing::ExitedWithCode (0), "");
}

} // namespace
} // namespace kelm::test
