/*
 * Cuts a second of noise into blocks and times a render function over them in a Google Benchmark
 * loop. Each block is measured by two clocks: wall time feeds the mean and worst figures, thread
 * CPU time the percentile, which waiting for a core does not inflate. The figures gather over all
 * iterations and become counters once the loop ends.
 */
#include "bench/support/BlockTiming.h"

#include "bench/support/BlockStatistics.h"
#include "platform/dsp/RealFftPlan.h"
#include "tests/support/TestNoise.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kelm::bench
{

std::vector<audio::Signal32> makeSecondOfNoise (int numChannels, int samplesPerSecond, int blockSize)
{
    test::TestNoise noise (3);
    std::vector<audio::Signal32> blocks;
    for (int position = 0; position < samplesPerSecond; position += blockSize)
    {
        // The last block takes what is left: 48000 samples in blocks of 512 make 93 full ones and
        // one of 384.
        audio::Signal32 block (numChannels, std::min (blockSize, samplesPerSecond - position));
        for (int c = 0; c < numChannels; ++c)
            noise.fillUniform (block.getWritePointer (c), block.getNumSamples(), 0.5f);
        blocks.push_back (block);
    }
    return blocks;
}

void timeBlocks (benchmark::State& state, const std::vector<audio::Signal32>& blocks, double sampleRate,
                 const std::function<int (const audio::Signal32&)>& renderBlock)
{
    // What is timed is the steady state: with the measured transform plans, which a worker
    // makes after prepare.
    platform::RealFftPlan::waitForMeasuredPlans();

    using Clock = std::chrono::steady_clock;
    double worstBlockSeconds = 0.0;
    // Not zero, so that worst_rt_percent still divides cleanly when no block was timed.
    double worstBlockBudgetSeconds = 1.0;
    double totalBlockSeconds = 0.0;
    std::int64_t timedBlocks = 0;
    std::int64_t samplesPerIteration = 0;
    for (const auto& block : blocks)
        samplesPerIteration += block.getNumSamples();

    std::vector<double> blockCpuShares; // each block's CPU time over its real-time budget
    // Reserved up front because the push_back below falls inside the wall-clock span, where a
    // reallocation would count as block time.
    blockCpuShares.reserve (static_cast<std::size_t> (state.max_iterations) * blocks.size());
    for (auto _ : state)
        for (const auto& block : blocks)
        {
            const auto start = Clock::now();
            const double startCpu = threadCpuSeconds();
            benchmark::DoNotOptimize (renderBlock (block));
            // A share of 1 is the whole budget: 0.0002 s for 64 samples at 48000 Hz gives 0.15.
            // Dividing by the block's own length keeps a short last block comparable, and the
            // floor of 1 covers an empty block.
            blockCpuShares.push_back ((threadCpuSeconds() - startCpu) * sampleRate / std::max (block.getNumSamples(), 1));
            const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
            if (seconds > worstBlockSeconds)
            {
                worstBlockSeconds = seconds;
                // Kept with the worst time, since the budget depends on that block's length.
                worstBlockBudgetSeconds = block.getNumSamples() / sampleRate;
            }
            totalBlockSeconds += seconds;
            ++timedBlocks;
        }

    const double iterations = static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    const double audioSeconds = static_cast<double> (samplesPerIteration) / sampleRate;
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["rt_percent"] = 100.0 * totalBlockSeconds / (iterations * audioSeconds);
    state.counters["mean_block_us"] = 1.0e6 * totalBlockSeconds / static_cast<double> (std::max<std::int64_t> (timedBlocks, 1));
    state.counters["worst_block_us"] = 1.0e6 * worstBlockSeconds;
    state.counters["worst_rt_percent"] = 100.0 * worstBlockSeconds / worstBlockBudgetSeconds;
    const auto cpu = summarise (std::move (blockCpuShares));
    state.counters["cpu_p999_x_mean"] = cpu.mean > 0.0 ? cpu.percentile999 / cpu.mean : 0.0;
    state.counters["cpu_p999_rt_percent"] = 100.0 * cpu.percentile999;
}

} // namespace kelm::bench
