// The engine resets on its rendering thread: at an algorithm switch, on the first bypassed block
// and when it recovers from a non-finite state. None of them allocates, and none makes a block
// carry more transforms than a block of a steady stream does.

#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/engine/product/ProcessorRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ConvolutionWork.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace kelm::audio
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
// The host announces more than it sends, as hosts do.
constexpr int announcedBlockSize = 1024;
constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;

/** What one block made the engine's convolutions and the Vivid Hall transform, against what a
    block of a steady stream may: a burst is a block beyond it. */
class WorkMeter
{
public:
    explicit WorkMeter (Reverberation& engine) : engine (engine) {}

    /** The most transform steps the Vivid Hall takes in a block of the steady stream rendered by
        render, over numBlocks blocks. */
    void measureSteadyVividHall (int numBlocks, const std::function<void()>& render)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            const auto before = engine.getVividHall().countTransformSteps();
            render();
            steadyVividSteps = std::max (steadyVividSteps, engine.getVividHall().countTransformSteps() - before);
        }
    }

    /** Renders one block and records whether anything in it went beyond a steady block's work. */
    void renderCounted (const std::function<void()>& render)
    {
        const auto early = engine.getEarlyReflections();
        const auto earlyBefore = early->getConvolution().countTransformedSamples();
        // Legacy Hall swaps in a new output filter built off this thread: what the rendering
        // thread transformed counts, whichever filter it went to.
        const auto legacyBefore = engine.getLegacyHall().countRenderingTransformedSamples();
        const auto vividBefore = engine.getVividHall().countTransformSteps();
        render();
        // A rebuilt object swapped in meanwhile was fed by the catch-up; only the same object
        // compares.
        if (engine.getEarlyReflections() == early
            && early->getConvolution().countTransformedSamples() - earlyBefore
                   > test::mostTransformedSamplesPerBlock (early->getConvolution(), blockSize, true))
            ++burstBlocks;
        if (engine.getLegacyHall().countRenderingTransformedSamples() - legacyBefore
            > test::mostTransformedSamplesPerBlock (engine.getLegacyHall().getOutputFilter(), blockSize, false))
            ++burstBlocks;
        if (engine.getVividHall().countTransformSteps() - vividBefore > steadyVividSteps)
            ++burstBlocks;
    }

    int burstBlocks = 0;

private:
    Reverberation& engine;
    std::int64_t steadyVividSteps = 0;
};

struct ResetCase
{
    const char* name;
    bool product;
};

TEST (EngineResetTest, BypassingAndSwitchingAlgorithmsAllocateNothingAndCostNoBurst)
{
    // Each setting (an "Algorithm" and "Dispersion", or a program) is rendered until the update
    // worker has built what it calls for; then the host bypasses the plug-in now and then. The
    // full processor goes from "Dispersion" 50 to 0 (the all-pass then rests) and back to 30,
    // and switches "Algorithm" on the way; the product goes through its programs, whose
    // "Dispersion" is 0 in all but the first.
    const test::TempDataFolders folders;
    for (const auto& testCase : { ResetCase { "full processor", false }, ResetCase { "product processor", true } })
    {
        SCOPED_TRACE (testCase.name);
        test::ProcessorRig rig (testCase.product);
        Reverberation& engine = rig.engine();
        engine.getVividHall().setNoiseSeed (3u);
        if (! testCase.product)
        {
            engine.setParameterValue (P::dispersion, 50.0f, nullptr, false);
            engine.setParameterValue (P::modulationDepth, 60.0f, nullptr, false);
        }
        rig.processor().setMaximumBlockSize (announcedBlockSize);
        ASSERT_TRUE (rig.processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

        const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 9u);
        bool bypassed = false;
        const std::function<void()> render = [&] { rig.processor().process (input, bypassed); };
        // Every rebuild a block posts is awaited before the next block, so that what the setting
        // calls for is in place by the end, however fast the worker is.
        const auto settle = [&]
        {
            for (int block = 0; block < static_cast<int> (0.5 * sampleRate) / blockSize; ++block)
            {
                render();
                engine.waitForRebuild();
            }
            render();
        };
        WorkMeter meter (engine);
        settle();
        meter.measureSteadyVividHall (static_cast<int> (sampleRate) / blockSize, render);

        std::int64_t allocations = 0;
        const auto bypassNowAndThen = [&]
        {
            for (int round = 0; round < 4; ++round)
            {
                for (int block = 0; block < 40; ++block)
                {
                    bypassed = block < 10; // the first of them resets the engine
                    const test::AllocationGuard guard;
                    meter.renderCounted (render);
                    allocations += guard.getThreadAllocationCount();
                }
            }
            bypassed = false;
        };
        const auto change = [&] (BaseAudioProcessor& target, int index, float value)
        {
            SCOPED_TRACE ("parameter " + std::to_string (index) + " at " + std::to_string (value));
            target.setParameterValue (index, value, nullptr, true);
            // The change is applied (and the engine's resting reverb reset) on a counted block.
            for (int block = 0; block < 4 * static_cast<int> (Reverberation::updateIntervalSeconds * sampleRate) / blockSize;
                 ++block)
            {
                const test::AllocationGuard guard;
                meter.renderCounted (render);
                allocations += guard.getThreadAllocationCount();
            }
            settle();
            bypassNowAndThen();
        };

        bypassNowAndThen();
        if (testCase.product)
        {
            for (const int program : { 1, 2, 3, 0, 2 })
                change (rig.processor(), programIndex, static_cast<float> (program));
        }
        else
        {
            change (engine, P::dispersion, 0.0f);
            change (engine, P::algorithm, 1.0f);
            change (engine, P::dispersion, 30.0f);
            change (engine, P::algorithm, 0.0f);
            change (engine, P::dispersion, 0.0f);
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (meter.burstBlocks, 0);
    }
}

} // namespace
} // namespace kelm::audio
