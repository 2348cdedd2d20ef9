// The real transform in two halves (HalvedRealFft) beside the whole transform (RealFftPlan), at
// the sizes Vivid Hall uses (8192 to 65536 points), both directions, with measured plans in place
// as a prepared engine has them. One iteration is one transform: for the halves both of them, so
// the difference to the whole one is what the halves cost extra; the First and Second benchmarks
// time each half alone (the heavier of them is what a block that carries a half pays).
#include "engine/filters/HalvedRealFft.h"
#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/TestNoise.h"

#include <benchmark/benchmark.h>

#include <complex>
#include <cstddef>

namespace
{
using kelm::audio::HalvedRealFft;
using kelm::platform::RealFftPlan;
using Complex = std::complex<float>;

/** Aligned samples of noise and room for their bins. */
struct TransformData
{
    explicit TransformData (int size)
        : samples (kelm::platform::makeAlignedArray<float> (static_cast<std::size_t> (size))),
          bins (kelm::platform::makeAlignedArray<Complex> (static_cast<std::size_t> (size / 2 + 1)))
    {
        kelm::test::TestNoise noise (3u);
        noise.fillUniform (samples.get(), size, 1.0f);
        for (int k = 0; k <= size / 2; ++k)
            bins[static_cast<std::size_t> (k)] = { noise.uniform (1.0f), noise.uniform (1.0f) };
    }

    kelm::platform::AlignedArray<float> samples;
    kelm::platform::AlignedArray<Complex> bins;
};

HalvedRealFft makeHalved (int size)
{
    HalvedRealFft halved;
    halved.setSize (size);
    RealFftPlan::waitForMeasuredPlans();
    return halved;
}

RealFftPlan makeWhole (int size)
{
    RealFftPlan::prepareOrder (RealFftPlan::getOrderOfLength (size));
    RealFftPlan::waitForMeasuredPlans();
    RealFftPlan plan;
    plan.initialise (size);
    return plan;
}

void BM_WholeRealFftForward (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    auto plan = makeWhole (size);
    TransformData data (size);
    for (auto _ : state)
    {
        plan.forward (data.samples.get(), data.bins.get());
        benchmark::ClobberMemory();
    }
}

void BM_HalvedRealFftForward (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    auto halved = makeHalved (size);
    TransformData data (size);
    for (auto _ : state)
    {
        halved.forwardFirstHalf (data.samples.get());
        halved.forwardSecondHalf (data.bins.get());
        benchmark::ClobberMemory();
    }
}

void BM_WholeRealFftInverse (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    auto plan = makeWhole (size);
    TransformData data (size);
    for (auto _ : state)
    {
        plan.inverse (data.bins.get(), data.samples.get());
        benchmark::ClobberMemory();
    }
}

void BM_HalvedRealFftInverse (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    auto halved = makeHalved (size);
    TransformData data (size);
    for (auto _ : state)
    {
        halved.inverseFirstHalf (data.bins.get());
        halved.inverseSecondHalf (data.samples.get());
        benchmark::ClobberMemory();
    }
}

/** Each half alone (range 1: 0 the first, 1 the second), forward and inverse in turn. */
void BM_HalvedRealFftOneHalf (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    const bool second = state.range (1) != 0;
    auto halved = makeHalved (size);
    TransformData data (size);
    halved.forwardFirstHalf (data.samples.get());
    halved.inverseFirstHalf (data.bins.get());
    for (auto _ : state)
    {
        if (second)
        {
            halved.forwardSecondHalf (data.bins.get());
            halved.inverseSecondHalf (data.samples.get());
        }
        else
        {
            halved.forwardFirstHalf (data.samples.get());
            halved.inverseFirstHalf (data.bins.get());
        }
        benchmark::ClobberMemory();
    }
}

void sizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("size")->RangeMultiplier (2)->Range (8192, 65536);
}
} // namespace

BENCHMARK (BM_WholeRealFftForward)->Apply (sizes);
BENCHMARK (BM_HalvedRealFftForward)->Apply (sizes);
BENCHMARK (BM_WholeRealFftInverse)->Apply (sizes);
BENCHMARK (BM_HalvedRealFftInverse)->Apply (sizes);
BENCHMARK (BM_HalvedRealFftOneHalf)->ArgNames ({ "size", "second" })->ArgsProduct ({ { 16384, 32768 }, { 0, 1 } });
