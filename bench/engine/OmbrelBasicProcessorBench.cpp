// The product processor ("Mix" 100) rendering stereo noise, for each factory program at 44.1, 48
// and 96 kHz with 64- and 512-sample blocks. One iteration renders one second of audio, so the
// time per iteration is the cost of a second of stereo audio, measured as CPU time of the whole
// process (the engine's update worker included; in the steady state it is idle).
// Counters:
//   x_realtime     - seconds of audio rendered per CPU second (the target: at least 150 at
//                    48 kHz with 512-sample blocks);
//   worst_percent  - the dearest single block, by the CPU time of the calling (audio) thread, as a
//                    share of that block's real-time budget (target: below 50 % at 64 samples);
//   worst_us       - that block's CPU time.
// Preset folders go to a temporary folder tree, never to the real home.
#include "engine/product/OmbrelBasicProcessor.h"

#include "bench/support/BlockStatistics.h"
#include "bench/support/ProductSetUp.h"
#include "tests/support/TestNoise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using kelm::audio::OmbrelBasicProcessor;
using kelm::audio::Signal32;

constexpr int numChannels = 2;

/** Blocks of stereo noise at -12 dBFS, enough for one second, cycled. */
std::vector<Signal32> makeInputBlocks (int blockSize, int sampleRate)
{
    kelm::test::TestNoise noise (11);
    std::vector<Signal32> blocks;
    for (int start = 0; start < sampleRate; start += blockSize)
    {
        Signal32 block (numChannels, blockSize);
        for (int c = 0; c < numChannels; ++c)
            noise.fillUniform (block.getWritePointer (c), blockSize, 0.25f);
        blocks.push_back (block);
    }
    return blocks;
}

void BM_OmbrelBasicProcessor (benchmark::State& state)
{
    const int program = static_cast<int> (state.range (0));
    const int sampleRate = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));
    const int blocksPerSecond = (sampleRate + blockSize - 1) / blockSize;

    const auto product = kelm::bench::makePreparedProduct (program, sampleRate, blockSize);
    if (product == nullptr)
    {
        state.SkipWithError ("prepare failed");
        return;
    }
    OmbrelBasicProcessor& processor = *product;
    const auto input = makeInputBlocks (blockSize, sampleRate);

    // Warm-up: the program's parameters are applied after 0.1 s and post one rebuild of the
    // early reflections, which the update worker builds meanwhile; half a second of audio and a
    // pause take it in.
    for (int block = 0; block < blocksPerSecond / 2; ++block)
        processor.process (input[static_cast<size_t> (block)], false);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    for (int block = 0; block < blocksPerSecond / 2; ++block)
        benchmark::DoNotOptimize (processor.process (input[static_cast<size_t> (block)], false));

    double worstSeconds = 0.0;
    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            const double start = kelm::bench::threadCpuSeconds();
            auto output = processor.process (input[static_cast<size_t> (block)], false);
            worstSeconds = std::max (worstSeconds, kelm::bench::threadCpuSeconds() - start);
            benchmark::DoNotOptimize (output);
        }
    }

    const double budgetSeconds = static_cast<double> (blockSize) / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["worst_us"] = worstSeconds * 1.0e6;
    state.counters["worst_percent"] = 100.0 * worstSeconds / budgetSeconds;
}

void productCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "program", "rate", "block" });
    for (int program = 0; program < 4; ++program)
        for (int rate : { 44100, 48000, 96000 })
            for (int block : { 64, 512 })
                benchmark->Args ({ program, rate, block });
    benchmark->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_OmbrelBasicProcessor)->Apply (productCases);
