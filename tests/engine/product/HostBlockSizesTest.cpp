// The engine under hosts that change the block size from call to call: nothing on the rendering
// thread allocates or takes a lock, an "Algorithm" switch lands at the next parameter
// application, and the output is what one fixed block size renders.

#include "engine/product/FactoryPrograms.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/engine/product/ProcessorRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockingLockCounter.h"
#include "tests/support/HostBlockSizes.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalAssertions.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::audio::host_block_sizes_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int maximumBlockSize = 4096;
constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;

/** The full reverb processor, or the product processor around one, prepared for stereo blocks
    of up to maximumBlockSize samples with a fixed tail noise. */
struct Rig : test::ProcessorRig
{
    using ProcessorRig::ProcessorRig;

    /** The full processor with this algorithm, "Dispersion" and modulation on; the product with
        this program. */
    void prepare (int algorithmOrProgram)
    {
        if (product != nullptr)
        {
            product->setParameterValue (programIndex, static_cast<float> (algorithmOrProgram), nullptr, false);
        }
        else
        {
            engine().setParameterValue (P::algorithm, static_cast<float> (algorithmOrProgram), nullptr, false);
            engine().setParameterValue (P::dispersion, 60.0f, nullptr, false);
            engine().setParameterValue (P::modulationDepth, 70.0f, nullptr, false);
            engine().setParameterValue (P::preDelay, 25.0f, nullptr, false);
        }
        engine().getVividHall().setNoiseSeed (21u);
        processor().setMaximumBlockSize (maximumBlockSize);
        ASSERT_TRUE (processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
    }

    /** The blocks of input, cut in the given sizes, copied out of the output. */
    Signal32 render (const Signal32& input, const std::vector<int>& sizes)
    {
        Signal32 output (2, input.getNumSamples(), 0.0f);
        int start = 0;
        for (const int size : sizes)
        {
            const Signal32 block = processor().process (input.getRange (start, size), false);
            output.copyFrom (start, block, 0, size);
            start += size;
        }
        return output;
    }
};

/** The blocks of noise, one signal a block, made before anything is counted. */
std::vector<Signal32> makeBlocks (const std::vector<int>& sizes, unsigned seed)
{
    std::vector<Signal32> blocks;
    for (const int size : sizes)
        blocks.push_back (test::makeNoise (2, size, 0.5f, seed++));
    return blocks;
}

struct RandomSizesCase
{
    const char* name;
    bool product;
    int algorithmOrProgram;
};

//==============================================================================
TEST (HostBlockSizesTest, BlocksOfEverySizeAllocateAndLockNothingOnTheRenderingThread)
{
    // The full processor switches "Algorithm" every few blocks; the product goes through every
    // program (both algorithms, "Dispersion" on and off) in turn. The changes are made between
    // blocks, as the message thread would; the blocks themselves are counted from the first.
    const RandomSizesCase cases[] {
        { "full processor, Vivid Hall first", false, 0 },
        { "full processor, Legacy Hall first", false, 1 },
        { "product processor, every program", true, 0 },
    };
    constexpr int blocksPerChange = 40;
    constexpr int numBlocks = 8 * blocksPerChange;

    const test::TempDataFolders folders;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        Rig rig (testCase.product);
        ASSERT_NO_FATAL_FAILURE (rig.prepare (testCase.algorithmOrProgram));

        test::HostBlockSizes sizes (maximumBlockSize, 7u);
        std::vector<int> blockSizes;
        for (int block = 0; block < numBlocks; ++block)
            blockSizes.push_back (sizes.next());
        const auto blocks = makeBlocks (blockSizes, 100u);

        std::int64_t allocations = 0;
        std::int64_t locks = 0;
        int blocksAllocating = 0;
        for (int block = 0; block < numBlocks; ++block)
        {
            if (block > 0 && block % blocksPerChange == 0)
            {
                const int change = block / blocksPerChange;
                if (testCase.product)
                    rig.processor().setParameterValue (programIndex, static_cast<float> (change % factoryProgramCount), nullptr,
                                                       true);
                else
                    rig.engine().setParameterValue (P::algorithm, static_cast<float> ((testCase.algorithmOrProgram + change) % 2),
                                                    nullptr, true);
            }
            const test::AllocationGuard guard;
            const test::BlockingLockCounter counter;
            rig.processor().process (blocks[static_cast<std::size_t> (block)], false);
            const auto allocated = guard.getThreadAllocationCount();
            allocations += allocated;
            blocksAllocating += allocated > 0 ? 1 : 0;
            locks += counter.getLockCount();
            // Time for the update worker to rebuild what the changes call for.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        EXPECT_EQ (allocations, 0) << "in " << blocksAllocating << " of " << numBlocks << " blocks";
        EXPECT_EQ (locks, 0);
    }
}

TEST (HostBlockSizesTest, AnAlgorithmSwitchLandsAtTheNextParameterApplication)
{
    // Parameters are applied once 0.1 s of audio has passed since the last application, unless
    // a posted early-reflection rebuild still waits for the update worker. So a switch lands
    // within 0.1 s and one block of the audio rendered while no rebuild waits, whatever the
    // block sizes, in both directions.
    constexpr double boundSeconds = Reverberation::updateIntervalSeconds + maximumBlockSize / sampleRate;
    OmbrelProcessor engine;
    engine.setMaximumBlockSize (maximumBlockSize);
    engine.setParameterValue (P::modulationDepth, 50.0f, nullptr, false);
    ASSERT_TRUE (engine.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
    const Signal32 input = test::makeNoise (2, maximumBlockSize, 0.5f, 3u);
    test::HostBlockSizes sizes (maximumBlockSize, 11u);

    for (int round = 0; round < 8; ++round)
    {
        const int target = (round + 1) % 2;
        SCOPED_TRACE ("round " + std::to_string (round) + ", to algorithm " + std::to_string (target));
        BaseLateReverb* const wanted = target == 0 ? static_cast<BaseLateReverb*> (&engine.getVividHall())
                                                   : &engine.getLegacyHall();
        engine.setParameterValue (P::algorithm, static_cast<float> (target), nullptr, true);

        double countedSeconds = 0.0;
        for (int block = 0; block < 20000 && &engine.getActiveLateReverb() != wanted; ++block)
        {
            // A rebuild waiting for the worker holds every application back: its time does not
            // count, and the worker gets the moment it needs.
            const bool rebuildWaits = engine.isRebuildPending();
            const int size = sizes.next();
            engine.process (input.getRange (0, size), false);
            if (rebuildWaits)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            else
                countedSeconds += size / sampleRate;
            if (countedSeconds > boundSeconds)
                break;
        }
        ASSERT_EQ (&engine.getActiveLateReverb(), wanted) << "no switch after " << countedSeconds << " s of audio";
        // Some audio in the new reverb before the next switch.
        for (int block = 0; block < 30; ++block)
            engine.process (input.getRange (0, sizes.next()), false);
    }
}

TEST (HostBlockSizesTest, BlocksOfEverySizeRenderWhatOneFixedSizeRenders)
{
    // Two processors set up alike, one given 512-sample blocks and the other blocks of every
    // size, render the same noise: the same output to float rounding, through the early
    // reflections, either late reverb, modulation, Dispersion and whatever the update worker
    // rebuilds on the way.
    const RandomSizesCase cases[] {
        { "full processor, Vivid Hall", false, 0 },  { "full processor, Legacy Hall", false, 1 },
        { "product processor, program 0", true, 0 }, { "product processor, program 1", true, 1 },
        { "product processor, program 2", true, 2 }, { "product processor, program 3", true, 3 },
    };
    constexpr int length = static_cast<int> (2.5 * sampleRate);
    const Signal32 input = test::makeNoise (2, length, 0.5f, 17u);
    std::vector<int> fixedSizes (length / 512, 512);
    fixedSizes.push_back (length % 512);

    const test::TempDataFolders folders;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        Rig fixed (testCase.product);
        Rig varying (testCase.product);
        ASSERT_NO_FATAL_FAILURE (fixed.prepare (testCase.algorithmOrProgram));
        ASSERT_NO_FATAL_FAILURE (varying.prepare (testCase.algorithmOrProgram));

        const Signal32 expected = fixed.render (input, fixedSizes);
        const Signal32 actual = varying.render (input, test::HostBlockSizes (maximumBlockSize, 5u).covering (length));

        EXPECT_TRUE (test::matchesWithin (actual, expected, 1.0e-5f, 0.01f));
    }
}

} // namespace
} // namespace kelm::audio::host_block_sizes_test
