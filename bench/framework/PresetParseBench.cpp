// Preset text: the first parse of a text of 1, 2 and 4 MiB (the callers' limit) in each of the
// shapes that cost a reader of XML most (see kelm-preset-parse-probe), every parse in a fresh
// process: JUCE keeps element and attribute names in one process-wide pool, so a warm process
// would hide what a host's first load of such a text costs. The target: well under a second,
// and 4 MiB costs about twice 2 MiB.
// Counters (milliseconds, means over the iterations):
//   parse_ms - wall clock of the parse;
//   cpu_ms   - the parsing thread's CPU time (holds on a busy machine);
//   read     - 1 when the text was read, 0 when it was refused.
#include "bench/support/ProbeProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace
{
using namespace kelm::bench;

const char* const shapes[] = { "names", "attributes", "elements", "nesting", "text", "full" };

void BM_PresetParseFreshProcess (benchmark::State& state)
{
    const std::string shape = shapes[state.range (0)];
    const auto bytes = std::to_string (state.range (1) * 1024 * 1024);
    state.SetLabel (shape);
    try
    {
        double wallTotal = 0.0, cpuTotal = 0.0;
        int read = 0;
        for (auto _ : state)
        {
            const auto output = runProbe ({ KELM_PRESET_PARSE_PROBE_PATH, shape, bytes });
            double wall = 0.0, cpu = 0.0;
            if (std::sscanf (output.c_str(), "%lf %lf %d", &wall, &cpu, &read) != 3)
                throw std::runtime_error ("the parse probe printed no times for " + shape);
            state.SetIterationTime (wall);
            wallTotal += wall;
            cpuTotal += cpu;
        }
        const double rounds = static_cast<double> (state.iterations());
        state.counters["parse_ms"] = 1000.0 * wallTotal / rounds;
        state.counters["cpu_ms"] = 1000.0 * cpuTotal / rounds;
        state.counters["read"] = read;
    }
    catch (const std::exception& error)
    {
        state.SkipWithError (error.what());
    }
}

} // namespace

BENCHMARK (BM_PresetParseFreshProcess)
    ->ArgNames ({ "shape", "mib" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 1, 2, 4 } })
    ->UseManualTime()
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
