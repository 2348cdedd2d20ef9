// The product's VST3 module and Dragonfly Hall's VST2 module (the peer), hosted by the same code
// in one process, rendering the same stereo noise at 48 kHz in 512-sample blocks, for each factory
// program. One iteration is one round: a second of audio through the product, then a second
// through the peer, so that both see the same machine. Thread CPU time of the rendering thread.
// Counters:
//   product_ms_per_s - CPU milliseconds the product spends per second of audio;
//   peer_ms_per_s    - the same for the peer;
//   ratio            - product / peer (the target: at most 0.35).
#include "bench/plugin/HostedPlugin.h"
#include "bench/plugin/ProductPrograms.h"

#include <benchmark/benchmark.h>

#include <exception>

namespace
{
using namespace kelm::bench;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double renderSecond (HostedPlugin& plugin)
{
    double seconds = 0.0;
    for (int block = 0; block < plugin.getBlocksPerSecond(); ++block)
        seconds += plugin.renderBlock();
    return seconds;
}

void BM_PeerCpu (benchmark::State& state)
{
    try
    {
        ProductAndPeer plugins (static_cast<int> (state.range (0)), sampleRate, blockSize);
        HostedPlugin& product = plugins.product;
        HostedPlugin& peer = plugins.peer;

        double productSeconds = 0.0;
        double peerSeconds = 0.0;
        for (auto _ : state)
        {
            productSeconds += renderSecond (product);
            peerSeconds += renderSecond (peer);
        }
        const double rounds = static_cast<double> (state.iterations());
        state.counters["product_ms_per_s"] = 1000.0 * productSeconds / rounds;
        state.counters["peer_ms_per_s"] = 1000.0 * peerSeconds / rounds;
        state.counters["ratio"] = productSeconds / peerSeconds;
        state.SetLabel (programName (product, static_cast<int> (state.range (0))));
    }
    catch (const std::exception& error)
    {
        state.SkipWithError (error.what());
    }
}

} // namespace

BENCHMARK (BM_PeerCpu)->ArgName ("program")->DenseRange (0, 3)->Iterations (10)->Unit (benchmark::kMillisecond);
