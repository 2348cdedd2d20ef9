// Spikes: how far the dearest blocks stand above the mean, at 64-sample blocks, for each factory
// program at 48 and 96 kHz, in two situations: steady rendering and the host switching programs
// every second. (The modules show the host no engine parameter to automate: the product
// benchmark of the engine times that case.) The peer (Dragonfly
// Hall's VST2 module) renders steadily in the same rounds for comparison. One iteration is one
// round: five seconds of audio through the product, then five through the peer. Block costs are
// thread CPU times of the rendering thread.
// Counters (p999: the 99.9th-percentile block over all rounds):
//   p999_x_mean        - p999 over the mean block (the target: at most 5);
//   worst_x_mean       - the worst block over the mean block;
//   p999_percent       - p999 as a share of a block's real-time budget;
//   worst_percent      - the worst block as a share of the budget (targets on a quiet machine:
//                        under 25 % at 96 kHz, under 12 % at 48 kHz);
//   mean_percent       - the mean block as a share of the budget;
//   peer_p999_x_mean, peer_worst_x_mean - the same for the peer.
// The label lists each round's worst product block in percent of the budget: these shared
// machines stall now and then, which shows as one round far above the others.
#include "bench/plugin/HostedPlugin.h"
#include "bench/plugin/ProductPrograms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace kelm::bench;

constexpr int blockSize = 64;
constexpr double roundSeconds = 5.0;

enum class Situation
{
    steady,
    programSwitching
};

void BM_Spikes (benchmark::State& state)
{
    const int program = static_cast<int> (state.range (0));
    const double sampleRate = static_cast<double> (state.range (1));
    const auto situation = static_cast<Situation> (state.range (2));
    const double budgetSeconds = blockSize / sampleRate;
    try
    {
        ProductAndPeer plugins (program, sampleRate, blockSize);
        HostedPlugin& product = plugins.product;
        HostedPlugin& peer = plugins.peer;

        const int blocksPerRound = static_cast<int> (roundSeconds * product.getBlocksPerSecond());
        std::vector<double> productBlocks, peerBlocks;
        productBlocks.reserve (static_cast<std::size_t> (state.max_iterations * blocksPerRound));
        peerBlocks.reserve (productBlocks.capacity());
        std::ostringstream roundWorst;
        int switchedTo = program;
        std::int64_t blockCount = 0;
        for (auto _ : state)
        {
            double worst = 0.0;
            for (int block = 0; block < blocksPerRound; ++block, ++blockCount)
            {
                if (situation == Situation::programSwitching && blockCount % product.getBlocksPerSecond() == 0)
                {
                    switchedTo = (switchedTo + 1) % factoryProgramCount;
                    selectProgram (product, switchedTo);
                }
                const double seconds = product.renderBlock();
                productBlocks.push_back (seconds);
                worst = std::max (worst, seconds);
            }
            for (int block = 0; block < blocksPerRound; ++block)
                peerBlocks.push_back (peer.renderBlock());
            roundWorst << (roundWorst.tellp() > 0 ? " " : "") << std::lround (100.0 * worst / budgetSeconds);
        }

        const auto ours = summarise (productBlocks);
        const auto theirs = summarise (peerBlocks);
        state.counters["p999_x_mean"] = ours.percentile999 / ours.mean;
        state.counters["worst_x_mean"] = ours.worst / ours.mean;
        state.counters["p999_percent"] = 100.0 * ours.percentile999 / budgetSeconds;
        state.counters["worst_percent"] = 100.0 * ours.worst / budgetSeconds;
        state.counters["mean_percent"] = 100.0 * ours.mean / budgetSeconds;
        state.counters["peer_p999_x_mean"] = theirs.percentile999 / theirs.mean;
        state.counters["peer_worst_x_mean"] = theirs.worst / theirs.mean;
        state.SetLabel (programName (product, program) + ", round worst %: " + roundWorst.str());
    }
    catch (const std::exception& error)
    {
        state.SkipWithError (error.what());
    }
}

void spikeCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "program", "rate", "situation" });
    for (const auto situation : { Situation::steady, Situation::programSwitching })
        for (int rate : { 48000, 96000 })
            for (int program = 0; program < factoryProgramCount; ++program)
                benchmark->Args ({ program, rate, static_cast<int> (situation) });
    benchmark->Iterations (6)->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_Spikes)->Apply (spikeCases);
