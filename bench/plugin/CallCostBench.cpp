// The cost of a call: hosts split their blocks at automation points and loop ends, and some run
// plug-ins at tiny buffer sizes, so what a process call costs before any audio work is paid per
// piece. The product's VST3 module and Dragonfly Hall's VST2 module (the peer), hosted by the
// same code in one process, each prepared for and fed blocks of 1, 16 and 64 samples of stereo
// noise at 48 kHz, for each factory program. One iteration is one round: a second of audio
// through the product, then a second through the peer, each timed whole by the rendering
// thread's CPU clock (a clock read per block would cost as much as a 1-sample block).
// Counters:
//   product_us_per_call - the product's CPU microseconds per call;
//   peer_us_per_call    - the same for the peer;
//   product_x_realtime  - how many times faster than real time the product renders (the
//                         targets: at least 10 at 1-sample blocks, and at 16-sample blocks no
//                         dearer than the peer);
//   peer_x_realtime     - the same for the peer;
//   ratio               - product cost / peer cost.
// At 1-sample blocks the peer's plug-in framework prints an assertion (it asks for blocks of 2
// samples or more) but renders them as it renders longer ones (the same output, bit for bit). The
// product's FFTW plans are measured in each process, so figures that the transforms dominate
// (64-sample blocks) vary a little from one run of the benchmark to the next.
#include "bench/plugin/HostedPlugin.h"
#include "bench/plugin/ProductPrograms.h"

#include <benchmark/benchmark.h>

#include <exception>

namespace
{
using namespace kelm::bench;

constexpr double sampleRate = 48000.0;

void BM_CallCost (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int program = static_cast<int> (state.range (1));
    try
    {
        ProductAndPeer plugins (program, sampleRate, blockSize);
        HostedPlugin& product = plugins.product;
        HostedPlugin& peer = plugins.peer;

        double productSeconds = 0.0;
        double peerSeconds = 0.0;
        for (auto _ : state)
        {
            productSeconds += product.renderSeconds (1.0);
            peerSeconds += peer.renderSeconds (1.0);
        }
        const double rounds = static_cast<double> (state.iterations());
        const double callsPerRound = product.getBlocksPerSecond();
        const double audioSeconds = rounds * callsPerRound * blockSize / sampleRate;
        state.counters["product_us_per_call"] = 1.0e6 * productSeconds / (rounds * callsPerRound);
        state.counters["peer_us_per_call"] = 1.0e6 * peerSeconds / (rounds * callsPerRound);
        state.counters["product_x_realtime"] = audioSeconds / productSeconds;
        state.counters["peer_x_realtime"] = audioSeconds / peerSeconds;
        state.counters["ratio"] = productSeconds / peerSeconds;
        state.SetLabel (programName (product, program));
    }
    catch (const std::exception& error)
    {
        state.SkipWithError (error.what());
    }
}

void callCostCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "block", "program" });
    for (int blockSize : { 1, 16, 64 })
        for (int program = 0; program < factoryProgramCount; ++program)
            benchmark->Args ({ blockSize, program });
    benchmark->Iterations (5)->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_CallCost)->Apply (callCostCases);
