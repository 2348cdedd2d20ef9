// Load time: a fresh process per load (kelm-load-probe) loads the module, creates the plug-in,
// prepares it and renders its first 512-sample block, as a host does when it opens a project.
// The product's VST3 module and the peer (Dragonfly Hall's VST2 module) alternate, round by
// round, at 48 and 96 kHz. Each product load starts from an empty cache folder
// (XDG_CACHE_HOME), as on a fresh machine, unless the "cache" argument is 1: then every load
// after the first finds what the earlier ones left there.
// Counters (milliseconds, means over the rounds):
//   product_ms       - wall clock: create + prepare + first block of the product;
//   create_ms, prepare_ms, first_block_ms - its parts;
//   product_worst_ms - the slowest product load;
//   peer_ms          - the same total for the peer;
//   ratio            - product_ms / peer_ms (the target: at most 10);
//   product_cpu_ms, peer_cpu_ms, cpu_ratio - the same by the loading thread's CPU time, which
//                      holds on a busy machine where the wall clock also counts waiting for a core.
#include "bench/plugin/HostedPlugin.h"
#include "bench/support/ProbeProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{
using namespace kelm::bench;

constexpr int blockSize = 512;

/** The probe's times for one load of the module in a fresh process: create, prepare and first
    block by the wall clock, then the same by the loading thread's CPU time. */
using LoadTimes = std::array<double, 6>;

double wallTotal (const LoadTimes& times)
{
    return times[0] + times[1] + times[2];
}

double cpuTotal (const LoadTimes& times)
{
    return times[3] + times[4] + times[5];
}

LoadTimes probeLoad (const std::string& modulePath, int sampleRate)
{
    const auto output = runProbe ({ KELM_LOAD_PROBE_PATH, modulePath, std::to_string (sampleRate), std::to_string (blockSize) });

    LoadTimes times {};
    if (std::sscanf (output.c_str(), "%lf %lf %lf %lf %lf %lf", &times[0], &times[1], &times[2], &times[3], &times[4], &times[5])
        != 6)
        throw std::runtime_error ("the load probe printed no times for " + modulePath);
    return times;
}

void BM_LoadTime (benchmark::State& state)
{
    const int sampleRate = static_cast<int> (state.range (0));
    const bool keepCache = state.range (1) != 0;
    const auto cacheRoot = std::filesystem::temp_directory_path() / ("kelm-load-bench-" + std::to_string (::getpid()));
    try
    {
        ::setenv ("XDG_CACHE_HOME", cacheRoot.c_str(), 1);
        std::array<double, 3> productParts {};
        double productTotal = 0.0, productWorst = 0.0, peerTotal = 0.0, productCpu = 0.0, peerCpu = 0.0;
        for (auto _ : state)
        {
            if (! keepCache)
                std::filesystem::remove_all (cacheRoot);
            std::filesystem::create_directories (cacheRoot);
            const auto product = probeLoad (productModulePath(), sampleRate);
            const auto peer = probeLoad (peerModulePath(), sampleRate);
            for (std::size_t part = 0; part < productParts.size(); ++part)
                productParts[part] += product[part];
            productTotal += wallTotal (product);
            productWorst = std::max (productWorst, wallTotal (product));
            peerTotal += wallTotal (peer);
            productCpu += cpuTotal (product);
            peerCpu += cpuTotal (peer);
        }
        const double rounds = static_cast<double> (state.iterations());
        state.counters["product_ms"] = 1000.0 * productTotal / rounds;
        state.counters["create_ms"] = 1000.0 * productParts[0] / rounds;
        state.counters["prepare_ms"] = 1000.0 * productParts[1] / rounds;
        state.counters["first_block_ms"] = 1000.0 * productParts[2] / rounds;
        state.counters["product_worst_ms"] = 1000.0 * productWorst;
        state.counters["peer_ms"] = 1000.0 * peerTotal / rounds;
        state.counters["ratio"] = productTotal / peerTotal;
        state.counters["product_cpu_ms"] = 1000.0 * productCpu / rounds;
        state.counters["peer_cpu_ms"] = 1000.0 * peerCpu / rounds;
        state.counters["cpu_ratio"] = productCpu / peerCpu;
    }
    catch (const std::exception& error)
    {
        state.SkipWithError (error.what());
    }
    std::error_code ignored;
    std::filesystem::remove_all (cacheRoot, ignored);
    ::unsetenv ("XDG_CACHE_HOME");
}

} // namespace

BENCHMARK (BM_LoadTime)
    ->ArgNames ({ "rate", "cache" })
    ->Args ({ 48000, 0 })
    ->Args ({ 96000, 0 })
    ->Args ({ 48000, 1 })
    ->Args ({ 96000, 1 })
    ->Iterations (8)
    ->Unit (benchmark::kMillisecond);
