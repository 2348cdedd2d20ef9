#pragma once

#include "framework/signal/Signal32.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace kelm::bench
{

/** Blocks of uniform noise (-0.5 to 0.5, fixed seed) that together make one second of audio. */
std::vector<audio::Signal32> makeSecondOfNoise (int numChannels, int samplesPerSecond, int blockSize);

/** Waits for the measured transform plans, then runs renderBlock over the blocks once per
    benchmark iteration, timing every block on the calling thread, and sets the counters the
    engine benchmarks share: items processed (samples), "rt_percent" (the cost of one second of
    audio as a share of that second), "mean_block_us", "worst_block_us" and "worst_rt_percent"
    (the slowest block as a share of its own real-time budget), all by the wall clock; and by the
    thread's CPU time, which a busy machine disturbs less, "cpu_p999_rt_percent" (the
    99.9th-percentile block as a share of its budget) and "cpu_p999_x_mean" (that block over the
    mean block). renderBlock returns the output's sample count so the work cannot be optimised
    away. */
void timeBlocks (benchmark::State& state, const std::vector<audio::Signal32>& blocks, double sampleRate,
                 const std::function<int (const audio::Signal32&)>& renderBlock);

} // namespace kelm::bench
