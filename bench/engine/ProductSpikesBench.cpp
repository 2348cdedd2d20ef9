// Spikes of the product processor ("Mix" 100) at 64-sample blocks, for each factory program at 48
// and 96 kHz, in three situations: steady rendering, the host switching programs every second,
// and one engine parameter automated every block (a slow sweep over part of its range, a new
// value before each block, as a host's automation lane delivers it). One iteration is one round
// of five seconds of stereo noise; block costs are CPU times of the rendering thread.
// Counters (p999: the 99.9th-percentile block over all rounds):
//   p999_x_mean   - p999 over the mean block (the target: at most 5);
//   worst_x_mean  - the worst block over the mean block;
//   p999_percent  - p999 as a share of a block's real-time budget;
//   worst_percent - the worst block as a share of the budget (targets on a quiet machine: under
//                   25 % at 96 kHz, under 12 % at 48 kHz);
//   mean_percent  - the mean block as a share of the budget.
// The label lists each round's worst block in percent of the budget: shared machines stall now
// and then, which shows as one round far above the others. The plug-in benchmark compares the
// steady and switching cases with the peer in the same run.
#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"

#include "bench/support/BlockStatistics.h"
#include "bench/support/BlockTiming.h"
#include "bench/support/ProductSetUp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
using kelm::audio::OmbrelBasicProcessor;
namespace P = kelm::audio::EngineParameter;

constexpr int numChannels = 2;
constexpr int blockSize = 64;
constexpr int roundSeconds = 5;
constexpr int programCount = 4;

// Situations: steady, program switching, or the index of the automated engine parameter (>= 0).
constexpr int steady = -1;
constexpr int programSwitching = -2;

void BM_ProductSpikes (benchmark::State& state)
{
    const int program = static_cast<int> (state.range (0));
    const int sampleRate = static_cast<int> (state.range (1));
    const int situation = static_cast<int> (state.range (2));
    const int blocksPerSecond = (sampleRate + blockSize - 1) / blockSize;
    const double budgetSeconds = static_cast<double> (blockSize) / sampleRate;

    const auto product = kelm::bench::makePreparedProduct (program, sampleRate, blockSize);
    if (product == nullptr)
    {
        state.SkipWithError ("prepare failed");
        return;
    }
    OmbrelBasicProcessor& processor = *product;
    const auto input = kelm::bench::makeSecondOfNoise (numChannels, sampleRate, blockSize);

    // The program applies its values after a moment and the engine's worker rebuilds; a second
    // of audio and a pause take that in.
    for (const auto& block : input)
        processor.process (block, false);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    float minimum = 0.0f, maximum = 0.0f;
    auto& engine = processor.getEngine();
    if (situation >= 0)
        engine.getParameterRange (situation, minimum, maximum);

    std::vector<double> blockSeconds;
    blockSeconds.reserve (static_cast<std::size_t> (state.max_iterations * roundSeconds * blocksPerSecond));
    std::ostringstream roundWorst;
    int switchedTo = program;
    std::int64_t blockCount = 0;
    for (auto _ : state)
    {
        double worst = 0.0;
        for (int block = 0; block < roundSeconds * blocksPerSecond; ++block, ++blockCount)
        {
            if (situation == programSwitching && blockCount % blocksPerSecond == 0)
            {
                switchedTo = (switchedTo + 1) % programCount;
                processor.setParameterValue (OmbrelBasicProcessor::programParameterIndex, static_cast<float> (switchedTo),
                                             nullptr, true);
            }
            else if (situation >= 0)
            {
                const double phase = static_cast<double> (blockCount % 3000) / 3000.0;
                const double position = 0.3 + 0.2 * std::sin (6.283185307179586 * phase);
                engine.setParameterValue (situation, minimum + static_cast<float> (position) * (maximum - minimum), nullptr, true);
            }
            const double start = kelm::bench::threadCpuSeconds();
            auto output = processor.process (input[static_cast<std::size_t> (blockCount % blocksPerSecond)], false);
            const double seconds = kelm::bench::threadCpuSeconds() - start;
            benchmark::DoNotOptimize (output);
            blockSeconds.push_back (seconds);
            worst = std::max (worst, seconds);
        }
        roundWorst << (roundWorst.tellp() > 0 ? " " : "") << std::lround (100.0 * worst / budgetSeconds);
    }

    const auto statistics = kelm::bench::summarise (blockSeconds);
    state.counters["p999_x_mean"] = statistics.percentile999 / statistics.mean;
    state.counters["worst_x_mean"] = statistics.worst / statistics.mean;
    state.counters["p999_percent"] = 100.0 * statistics.percentile999 / budgetSeconds;
    state.counters["worst_percent"] = 100.0 * statistics.worst / budgetSeconds;
    state.counters["mean_percent"] = 100.0 * statistics.mean / budgetSeconds;
    state.SetLabel ("round worst %: " + roundWorst.str());
}

void spikeCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "program", "rate", "situation" });
    // The automated parameters: the ones whose changes redesign filters or rebuild the early
    // reflections, the pre-delay, and a decay band, which only the late reverb's spectral data
    // follow (no rebuild of the early reflections hides their cost).
    for (const int situation :
         { steady, programSwitching, P::reverbTime, P::roomSize, P::preDelay, P::dispersion, P::decayHighCutFrequency })
        for (const int rate : { 48000, 96000 })
            for (int program = 0; program < programCount; ++program)
                benchmark->Args ({ program, rate, situation });
    benchmark->Iterations (4)->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_ProductSpikes)->Apply (spikeCases);
