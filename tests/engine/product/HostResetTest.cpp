// A host's reset may come on its processing thread (a VST3 host stopping processing) and even
// while a block runs on another thread: it allocates nothing, takes no blocking lock and builds
// nothing, also right after a change that calls for a rebuild. What it leaves undone, the next
// blocks do: they start from silence and take the values set before them.

#include "engine/product/OmbrelBasicProcessor.h"
#include "tests/engine/product/ProcessorRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockingLockCounter.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace kelm::audio::host_reset_test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;
constexpr int mixIndex = OmbrelBasicProcessor::mixParameterIndex;

struct ResetAfterChange
{
    const char* name;
    int program;      // a program that differs from the one rendered before
    float mixPercent; // set with it
};

TEST (HostResetTest, AResetRightAfterAProgramChangeAllocatesNothingAndTakesNoLock)
{
    const test::TempDataFolders folders;
    for (const auto& change : { ResetAfterChange { "Plate", 0, 25.0f }, ResetAfterChange { "Room", 1, 40.0f },
                                ResetAfterChange { "Lush hall", 3, 100.0f } })
    {
        SCOPED_TRACE (change.name);
        test::ProcessorRig rig (true);
        rig.processor().setMaximumBlockSize (blockSize);
        ASSERT_TRUE (rig.processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
        const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 3u);
        for (int block = 0; block < 40; ++block)
            rig.processor().process (input, false);
        rig.engine().waitForRebuild();

        // The change reshapes the early reflections and the late reverb: before, a reset built
        // them there and then.
        rig.processor().setParameterValue (programIndex, static_cast<float> (change.program), nullptr, true);
        rig.processor().setParameterValue (mixIndex, change.mixPercent, nullptr, true);

        std::int64_t allocations = 0;
        std::int64_t locks = 0;
        {
            const test::AllocationGuard guard;
            const test::BlockingLockCounter counter;
            rig.processor().reset();
            allocations = guard.getThreadAllocationCount();
            locks = counter.getLockCount();
        }
        EXPECT_EQ (allocations, 0);
        if (test::BlockingLockCounter::isAvailable())
        {
            EXPECT_EQ (locks, 0);
        }
        EXPECT_FALSE (rig.engine().isRebuildPending()) << "the reset posts nothing itself";

        // The next block takes the values at once: it posts their rebuild on the update worker,
        // rather than waiting for the next 0.1 s of audio, and the rebuilt early reflections
        // take over a few blocks later.
        const auto builtBefore = rig.engine().getEarlyReflections();
        for (int block = 0; block < 5 && rig.engine().getEarlyReflections() == builtBefore; ++block)
        {
            rig.processor().process (input, false);
            rig.engine().waitForRebuild();
        }
        EXPECT_NE (rig.engine().getEarlyReflections(), builtBefore);
    }
}

TEST (HostResetTest, ResetsWhileBlocksRunOnAnotherThreadLeaveTheOutputFinite)
{
    const test::TempDataFolders folders;
    test::ProcessorRig rig (true);
    rig.processor().setMaximumBlockSize (blockSize);
    ASSERT_TRUE (rig.processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

    std::atomic<bool> rendering { true };
    std::atomic<int> resets { 0 };
    std::thread host ([&]
                      {
                          // Resets and program changes beside the blocks, as a host's other thread makes them.
                          for (int round = 0; round < 400; ++round)
                          {
                              rig.processor().setParameterValue (programIndex, static_cast<float> (round % 4), nullptr, true);
                              rig.processor().reset();
                              resets.fetch_add (1);
                              std::this_thread::yield();
                          }
                          rendering.store (false);
                      });

    const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 7u);
    bool finite = true;
    int blocks = 0;
    while (rendering.load() || blocks < 100)
    {
        const Signal32 output = rig.processor().process (input, false);
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            for (int sample = 0; sample < output.getNumSamples(); ++sample)
                finite = finite && std::isfinite (output.getReadPointer (channel)[sample]);
        ++blocks;
    }
    host.join();
    EXPECT_TRUE (finite);
    EXPECT_EQ (resets.load(), 400);
}

} // namespace
} // namespace kelm::audio::host_reset_test
