#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/product/FactoryPrograms.h"
#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/streams/MemoryStream.h"
#include "tests/engine/product/ProcessorRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockingLockCounter.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelm::audio::real_time_rendering_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;
constexpr int mixIndex = OmbrelBasicProcessor::mixParameterIndex;

/** A processor that renders the engine, with the steps these tests take. */
struct Rig : test::ProcessorRig
{
    using ProcessorRig::ProcessorRig;

    /** Prepared for stereo blocks, with the given algorithm, Dispersion and modulation on, and
        rendered for 1 s. */
    void prepare (int algorithm)
    {
        engine().setParameterValue (P::algorithm, static_cast<float> (algorithm), nullptr, false);
        engine().setParameterValue (P::dispersion, 50.0f, nullptr, false);
        engine().setParameterValue (P::modulationDepth, 50.0f, nullptr, false);
        engine().setParameterValue (P::preDelay, 40.0f, nullptr, false);
        engine().setParameterValue (P::roomSize, 60.0f, nullptr, false);
        processor().setMaximumBlockSize (blockSize);
        ASSERT_TRUE (processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

        // Prepare builds for the values set before it: nothing is left for the update worker.
        ASSERT_EQ (engine().getEarlyReflections()->getLateReverb(), &engine().getActiveLateReverb());
        ASSERT_FALSE (engine().isRebuildPending());
        for (int block = 0; block < static_cast<int> (sampleRate) / blockSize; ++block)
            render();
    }

    void render() { processor().process (input, false); }

    Signal32 input = test::makeNoise (2, blockSize, 0.5f, 5u);
};

/** The value of block `block` of an automation pass over [minimum, maximum]: a sweep up, then
    jumps between the ends. */
float automatedValue (int block, int sweepBlocks, float minimum, float maximum)
{
    if (block < sweepBlocks)
        return minimum + (maximum - minimum) * static_cast<float> (block) / static_cast<float> (sweepBlocks - 1);
    return block % 2 == 0 ? minimum : maximum;
}

struct AutomationCase
{
    const char* name;
    bool product;
    int algorithm;
};

const AutomationCase automationCases[] {
    { "full processor, Vivid Hall", false, 0 },
    { "full processor, Legacy Hall", false, 1 },
    { "product processor, Vivid Hall", true, 0 },
    { "product processor, Legacy Hall", true, 1 },
};

TEST (RealTimeRenderingTest, AutomatingEveryParameterEveryBlockAllocatesAndLocksNothingOnTheRenderingThread)
{
    // Each parameter in turn is set on the rendering thread before every block, as a host's
    // automation does: a sweep long enough for several 0.1 s applications and rebuilds, then
    // jumps. Setting the value and rendering the block are both counted.
    constexpr int sweepBlocks = 40;
    constexpr int blocksPerParameter = 80;

    const test::TempDataFolders folders;
    for (const auto& automation : automationCases)
    {
        SCOPED_TRACE (automation.name);
        Rig rig (automation.product);
        ASSERT_NO_FATAL_FAILURE (rig.prepare (automation.algorithm));
        Reverberation& engine = rig.engine();

        // (processor, index): every engine parameter, then the product's own "Program" and "Mix".
        std::vector<std::pair<BaseAudioProcessor*, int>> targets;
        for (int index = 0; index < P::registeredCount; ++index)
            targets.emplace_back (&engine, index);
        if (automation.product)
            for (const int index : { programIndex, mixIndex })
                targets.emplace_back (&rig.processor(), index);

        for (const auto& [processor, index] : targets)
        {
            SCOPED_TRACE ((processor == &engine ? "engine parameter " : "product parameter ") + std::to_string (index));
            const float before = processor->getParameterValue (index);
            float minimum = 0.0f, maximum = 0.0f;
            processor->getParameterRange (index, minimum, maximum);

            std::int64_t allocations = 0;
            std::int64_t locks = 0;
            for (int block = 0; block < blocksPerParameter; ++block)
            {
                const float value = automatedValue (block, sweepBlocks, minimum, maximum);
                {
                    const test::AllocationGuard guard;
                    const test::BlockingLockCounter counter;
                    processor->setParameterValue (index, value, nullptr, true);
                    allocations += guard.getThreadAllocationCount();
                    locks += counter.getLockCount();
                }
                const test::AllocationGuard guard;
                const test::BlockingLockCounter counter;
                rig.render();
                allocations += guard.getThreadAllocationCount();
                locks += counter.getLockCount();
            }
            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (locks, 0);

            // Back to where it was, and time for the worker to catch up before the next one.
            processor->setParameterValue (index, before, nullptr, true);
            for (int block = 0; block < 40; ++block)
            {
                rig.render();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }
    }
}

TEST (RealTimeRenderingTest, AnAlgorithmSwitchRightAfterPrepareAllocatesNothing)
{
    // The host renders short blocks, and "Algorithm" changes before any rebuild has run (the
    // late reverbs are prepared for the longer chunks of the latency modes as well): the
    // reverb switched to renders the host's blocks from its first one, building nothing. The
    // algorithm stored before prepare renders from the first block.
    constexpr int hostBlock = 64;
    for (const int first : { 1, 0 })
    {
        SCOPED_TRACE (first == 1 ? "to Legacy Hall, then Vivid Hall" : "Vivid Hall, then to Legacy Hall");
        OmbrelProcessor engine;
        const auto reverbOf = [&engine] (int algorithm) -> BaseLateReverb*
        { return algorithm == 0 ? static_cast<BaseLateReverb*> (&engine.getVividHall()) : &engine.getLegacyHall(); };
        engine.setParameterValue (P::algorithm, static_cast<float> (first), nullptr, false);
        engine.setMaximumBlockSize (hostBlock);
        ASSERT_TRUE (engine.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
        const Signal32 input (2, hostBlock, 0.25f);

        std::int64_t allocations = 0;
        const auto renderUntilActive = [&] (int algorithm)
        {
            for (int block = 0; block < 4000 && &engine.getActiveLateReverb() != reverbOf (algorithm); ++block)
            {
                const test::AllocationGuard guard;
                engine.process (input, false);
                allocations += guard.getThreadAllocationCount();
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            // The reverb switched to renders its first blocks too.
            for (int block = 0; block < 50; ++block)
            {
                const test::AllocationGuard guard;
                engine.process (input, false);
                allocations += guard.getThreadAllocationCount();
            }
            return &engine.getActiveLateReverb() == reverbOf (algorithm);
        };

        EXPECT_EQ (&engine.getActiveLateReverb(), reverbOf (first));
        EXPECT_TRUE (renderUntilActive (first));
        engine.setParameterValue (P::algorithm, static_cast<float> (1 - first), nullptr, true);
        EXPECT_TRUE (renderUntilActive (1 - first));
        EXPECT_EQ (allocations, 0);
    }
}

TEST (RealTimeRenderingTest, AnAlgorithmSwitchWhileTheOtherReverbsOutputFilterIsBeingRebuiltAllocatesNothing)
{
    // Another thread keeps rebuilding Legacy Hall's standby output filter (as the update worker
    // does after each change), so that whenever the engine switches to it, the standby filter
    // may be locked: the switch neither waits for it nor builds anything itself, and lands
    // every time.
    constexpr int hostBlock = 256;
    OmbrelProcessor engine;
    engine.setMaximumBlockSize (hostBlock);
    ASSERT_TRUE (engine.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
    const Signal32 input (2, hostBlock, 0.25f);
    for (int block = 0; block < 60; ++block)
    {
        engine.process (input, false);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    std::atomic<bool> stop { false };
    std::thread rebuilder (
        [&]
        {
            while (! stop.load())
            {
                engine.getLegacyHall().buildPendingState();
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    std::int64_t allocations = 0;
    int switchesToLegacyHall = 0;
    for (int round = 0; round < 6; ++round)
    {
        const int target = (round + 1) % 2;
        BaseLateReverb* const wanted = target == 0 ? static_cast<BaseLateReverb*> (&engine.getVividHall())
                                                   : &engine.getLegacyHall();
        engine.setParameterValue (P::algorithm, static_cast<float> (target), nullptr, true);
        for (int block = 0; block < 2000 && &engine.getActiveLateReverb() != wanted; ++block)
        {
            const test::AllocationGuard guard;
            engine.process (input, false);
            allocations += guard.getThreadAllocationCount();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        switchesToLegacyHall += target == 1 && &engine.getActiveLateReverb() == wanted ? 1 : 0;
        for (int block = 0; block < 40; ++block)
        {
            const test::AllocationGuard guard;
            engine.process (input, false);
            allocations += guard.getThreadAllocationCount();
        }
    }
    stop.store (true);
    rebuilder.join();

    EXPECT_EQ (switchesToLegacyHall, 3);
    EXPECT_EQ (allocations, 0);
}

TEST (RealTimeRenderingTest, SwitchingProgramsOnTheRenderingThreadAllocatesNothing)
{
    // Every factory program after every other, chosen through "Program" on the rendering thread
    // as a host's automation does: the switches between the two late reverbs, their resets and
    // everything a program's values make the engine recompute happen in the counted blocks.
    // Each program plays for 0.3 s, long enough for its values to be applied and its early
    // reflections to be rebuilt and swapped in.
    const test::TempDataFolders folders;
    Rig rig (true);
    ASSERT_NO_FATAL_FAILURE (rig.prepare (0));
    constexpr int blocksPerProgram = static_cast<int> (0.3 * sampleRate) / blockSize;

    for (int from = 0; from < factoryProgramCount; ++from)
    {
        for (int to = 0; to < factoryProgramCount; ++to)
        {
            if (from == to)
                continue;
            SCOPED_TRACE ("program " + std::to_string (from) + " to " + std::to_string (to));
            std::int64_t allocations = 0;
            for (const int program : { from, to })
            {
                for (int block = 0; block < blocksPerProgram; ++block)
                {
                    const test::AllocationGuard guard;
                    if (block == 0)
                        rig.processor().setParameterValue (programIndex, static_cast<float> (program), nullptr, true);
                    rig.render();
                    allocations += guard.getThreadAllocationCount();
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            }
            EXPECT_EQ (allocations, 0);
        }
    }
}

TEST (RealTimeRenderingTest, TheRenderingThreadNeverWaitsWhileAnotherThreadRestoresStateAndSetsParameters)
{
    if (! test::BlockingLockCounter::isAvailable())
        GTEST_SKIP() << "lock calls cannot be counted in this build";

    const test::TempDataFolders folders;
    for (const bool useProduct : { false, true })
    {
        SCOPED_TRACE (useProduct ? "product processor" : "full processor");
        Rig rig (useProduct);
        ASSERT_NO_FATAL_FAILURE (rig.prepare (1));
        BaseAudioProcessor& processor = rig.processor();

        auto state = std::make_shared<files::MemoryStream>();
        ASSERT_TRUE (processor.writeState (state));

        std::atomic<bool> stop { false };
        std::atomic<int> rounds { 0 };
        std::thread message (
            [&]
            {
                std::minstd_rand generator (9u);
                while (! stop.load())
                {
                    state->setPosition (0);
                    processor.readState (state);
                    for (int i = 0; i < 8; ++i)
                    {
                        const int index = static_cast<int> (generator() % static_cast<unsigned> (processor.getNumParameters()));
                        float minimum = 0.0f, maximum = 0.0f;
                        processor.getParameterRange (index, minimum, maximum);
                        processor.setParameterValue (index, generator() % 2 == 0 ? minimum : maximum, nullptr, true);
                    }
                    rounds.fetch_add (1);
                }
            });

        std::int64_t locks = 0;
        std::int64_t waits = 0;
        for (int block = 0; block < 3000 && (block < 500 || rounds.load() < 50); ++block)
        {
            const test::BlockingLockCounter counter;
            rig.render();
            locks += counter.getLockCount();
            waits += counter.getWaitCount();
        }
        stop.store (true);
        message.join();

        EXPECT_GE (rounds.load(), 50) << "the other thread hardly ran";
        EXPECT_EQ (waits, 0);
        EXPECT_EQ (locks, 0);
    }
}

/** The values (indices 4 to 55) that processor holds, with those it lacks as NaN. */
std::vector<float> heldValues (BaseAudioProcessor& processor)
{
    std::vector<float> values;
    for (int index = P::erBoost; index < P::registeredCount; ++index)
        values.push_back (processor.hasParameter (index) ? processor.getParameterValue (index)
                                                         : std::numeric_limits<float>::quiet_NaN());
    return values;
}

/** True when every value held (not NaN) equals the program's. */
bool matches (const std::vector<float>& held, const std::vector<float>& program)
{
    for (std::size_t i = 0; i < held.size(); ++i)
        if (! std::isnan (held[i]) && held[i] != program[i])
            return false;
    return true;
}

TEST (RealTimeRenderingTest, ProgramsAndPresetsLoadedOnAnotherThreadAreRenderedWholeOrNotAtAll)
{
    // Every block boundary, the late reverb and the early reflections that render hold the
    // values of one whole program: never defaults mixed with a program's values, never half of
    // one and half of another. Programs come through "Program" and, as preset documents, through
    // the engine's settings manager.
    const test::TempDataFolders folders;
    Rig rig (true);
    ASSERT_NO_FATAL_FAILURE (rig.prepare (0));
    OmbrelBasicProcessor& product = *rig.product;
    OmbrelProcessor& engine = product.getEngine();

    std::vector<std::vector<float>> programs;
    std::vector<std::unique_ptr<juce::XmlElement>> documents;
    for (int program = 0; program < factoryProgramCount; ++program)
    {
        product.setParameterValue (programIndex, static_cast<float> (program), nullptr, true);
        std::vector<float> values;
        for (int index = P::erBoost; index < P::registeredCount; ++index)
            values.push_back (engine.getParameterValue (index));
        programs.push_back (values);
        documents.push_back (
            ProcessorSettingsManager::parsePresetText (juce::String::fromUTF8 (getFactoryProgramDocument (program).c_str())));
        ASSERT_NE (documents.back(), nullptr);
    }
    for (int block = 0; block < 40; ++block)
        rig.render();

    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 };
    std::thread loader (
        [&]
        {
            for (int round = 0; ! stop.load(); ++round)
            {
                const int program = round % factoryProgramCount;
                if (round % 2 == 0)
                    product.setParameterValue (programIndex, static_cast<float> (program), nullptr, true);
                else
                    engine.applyPresetXml (*documents[static_cast<std::size_t> ((program + 1) % factoryProgramCount)]);
                loads.fetch_add (1);
            }
        });

    int mixedBlocks = 0;
    int block = 0;
    for (; block < 4000 && (block < 1000 || loads.load() < 200); ++block)
    {
        rig.render();
        const auto lateValues = heldValues (engine.getActiveLateReverb());
        const auto earlyValues = heldValues (*engine.getEarlyReflections());
        const auto isProgram = [&] (const std::vector<float>& held)
        { return std::any_of (programs.begin(), programs.end(), [&] (const auto& program) { return matches (held, program); }); };
        if (! isProgram (lateValues) || ! isProgram (earlyValues))
            ++mixedBlocks;
    }
    stop.store (true);
    loader.join();

    EXPECT_GE (loads.load(), 200) << "the loader hardly ran";
    EXPECT_EQ (mixedBlocks, 0) << "of " << block << " blocks";
}

} // namespace
} // namespace kelm::audio::real_time_rendering_test
