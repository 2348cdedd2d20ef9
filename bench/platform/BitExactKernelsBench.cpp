// The kernels that give the same bits in every build, baseline ("isa:0") beside AVX2 ("isa:1",
// skipped on a processor without it): the power sums of the late reverb's input spectra and the
// Box-Muller transform of its noise. Run with --benchmark_enable_random_interleaving=true and a
// few repetitions, and compare the two rows of each kernel and length.
#include "platform/dsp/GaussianRandom.h"
#include "platform/vector/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace
{
using namespace kelm::platform;

const VectorKernels* kernelsFor (benchmark::State& state)
{
    const VectorKernels* kernels = state.range (0) == 0 ? &getBaselineKernels() : getAvx2FmaKernels();
    if (kernels == nullptr)
        state.SkipWithError ("this processor lacks AVX2 or FMA");
    return kernels;
}

/** The last of two input spectra into their root-mean-square magnitude, as the late reverb
    forms its input amplitude. */
void BM_KernelAddSquaredMagnitudesRoot (benchmark::State& state)
{
    const VectorKernels* kernels = kernelsFor (state);
    if (kernels == nullptr)
        return;
    const int count = static_cast<int> (state.range (1));
    std::vector<std::complex<float>> spectrum (static_cast<std::size_t> (count));
    std::vector<float> partial (spectrum.size());
    std::vector<float> dest (spectrum.size());
    for (std::size_t i = 0; i < spectrum.size(); ++i)
    {
        spectrum[i] = { std::sin (0.1f * static_cast<float> (i)), std::cos (0.3f * static_cast<float> (i)) };
        partial[i] = 0.5f + std::sin (0.2f * static_cast<float> (i));
    }
    for (auto _ : state)
    {
        kernels->addSquaredMagnitudes (spectrum.data(), partial.data(), 0.5f, true, dest.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * count);
}

/** One batch of Gaussian numbers' worth of Box-Muller pairs. */
void BM_KernelStandardNormalPairs (benchmark::State& state)
{
    const VectorKernels* kernels = kernelsFor (state);
    if (kernels == nullptr)
        return;
    constexpr int pairs = GaussianRandom::batchSize / 2;
    std::int32_t radiusBits[pairs];
    std::uint32_t angleBits[pairs];
    for (int i = 0; i < pairs; ++i)
    {
        radiusBits[i] = (i * 104729) & 0x7fffff;
        angleBits[i] = static_cast<std::uint32_t> (i) * 2654435761u;
    }
    float first[pairs];
    float second[pairs];
    for (auto _ : state)
    {
        kernels->standardNormalPairs (radiusBits, angleBits, first, second, pairs);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 2 * pairs);
}

/** A hop of noise (50 ms at 48 kHz) from the generator, the integer generator included. */
void BM_GaussianRandomFill (benchmark::State& state)
{
    GaussianRandom generator;
    generator.initialise (0.0f, 0.1f, 7u);
    std::vector<float> hop (2400);
    for (auto _ : state)
    {
        generator.fill (hop.data(), static_cast<int> (hop.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (hop.size()));
}

} // namespace

BENCHMARK (BM_KernelAddSquaredMagnitudesRoot)->ArgNames ({ "isa", "n" })->ArgsProduct ({ { 0, 1 }, { 513, 8193 } });
BENCHMARK (BM_KernelStandardNormalPairs)->ArgNames ({ "isa" })->DenseRange (0, 1);
BENCHMARK (BM_GaussianRandomFill);
