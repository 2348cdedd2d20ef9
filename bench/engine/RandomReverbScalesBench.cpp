// The two bin scales of the Vivid Hall late reverb (RandomReverb) at 48 kHz: its envelope moves
// from the 8193 linear bins of a 16384-point transform onto 2397 logarithmic ones and back each
// frame while "Swirl" is above 0. One iteration applies a scale to one row.
#include "framework/signal/MapScale.h"
#include "framework/util/BaseValueMapping.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int linearBins = 8193;
constexpr int logBins = 2397;
constexpr double nyquist = 24000.0;

void BM_RandomReverbScale (benchmark::State& state)
{
    const bool toLinear = state.range (0) != 0;
    const kelm::LogarithmicValueMapping mapping;
    const double low = mapping.map (1.0);
    const double high = mapping.map (nyquist);
    kelm::MapScale scale;
    if (toLinear)
        scale.build (logBins, linearBins,
                     [=] (double p) { return (mapping.map (1.0 + p * (nyquist - 1.0)) - low) / (high - low); });
    else
        scale.build (linearBins, logBins,
                     [=] (double p) { return (mapping.unmap (low + p * (high - low)) - 1.0) / (nyquist - 1.0); });

    kelm::audio::Signal32 input (1, scale.getSourceCount());
    for (int n = 0; n < input.getNumSamples(); ++n)
        input.getWritePointer (0)[n] = static_cast<float> (1.0 + 0.5 * std::sin (n * 0.01));
    kelm::audio::Signal32 output (1, scale.getNumBins());
    for (auto _ : state)
    {
        scale.apply (input, output);
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * scale.getNumBins());
}

BENCHMARK (BM_RandomReverbScale)->ArgNames ({ "toLinear" })->Arg (0)->Arg (1);

} // namespace
