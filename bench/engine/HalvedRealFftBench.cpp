// The real transform in steps (HalvedRealFft: halves, or quarters with levels 2) beside the whole
// transform (RealFftPlan), at the sizes Vivid Hall uses (8192 to 65536 points), both directions,
// with measured plans in place as a prepared engine has them. One iteration is one transform: all
// of its steps, so the difference to the whole one is what the split costs extra; the OneStep
// benchmark times each step alone (the heaviest of them is what a block that carries a step pays).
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

HalvedRealFft makeSplit (int size, int levels)
{
    HalvedRealFft halved;
    halved.setSize (size, levels);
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

/** Which way a benchmark transforms: from the samples to the bins, or back. */
enum class Direction
{
    forward,
    inverse
};

void transformWhole (RealFftPlan& plan, TransformData& data, Direction direction)
{
    if (direction == Direction::forward)
        plan.forward (data.samples.get(), data.bins.get());
    else
        plan.inverse (data.bins.get(), data.samples.get());
}

void transformStep (HalvedRealFft& split, int step, TransformData& data, Direction direction)
{
    if (direction == Direction::forward)
        split.forwardStep (step, data.samples.get(), data.bins.get());
    else
        split.inverseStep (step, data.bins.get(), data.samples.get());
}

void wholeTransforms (benchmark::State& state, Direction direction)
{
    const int size = static_cast<int> (state.range (0));
    auto plan = makeWhole (size);
    TransformData data (size);
    for (auto _ : state)
    {
        transformWhole (plan, data, direction);
        benchmark::ClobberMemory();
    }
}

void splitTransforms (benchmark::State& state, Direction direction)
{
    const int size = static_cast<int> (state.range (0));
    auto split = makeSplit (size, static_cast<int> (state.range (1)));
    TransformData data (size);
    for (auto _ : state)
    {
        for (int step = 0; step < split.getNumSteps(); ++step)
            transformStep (split, step, data, direction);
        benchmark::ClobberMemory();
    }
}

void BM_WholeRealFftForward (benchmark::State& state)
{
    wholeTransforms (state, Direction::forward);
}
void BM_SplitRealFftForward (benchmark::State& state)
{
    splitTransforms (state, Direction::forward);
}
void BM_WholeRealFftInverse (benchmark::State& state)
{
    wholeTransforms (state, Direction::inverse);
}
void BM_SplitRealFftInverse (benchmark::State& state)
{
    splitTransforms (state, Direction::inverse);
}

/** Each step alone (range 2), forward and inverse in turn. */
void BM_SplitRealFftOneStep (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    const int step = static_cast<int> (state.range (2));
    auto split = makeSplit (size, static_cast<int> (state.range (1)));
    if (step >= split.getNumSteps())
    {
        state.SkipWithError ("no such step");
        return;
    }
    TransformData data (size);
    const auto forwardAndInverse = [&] (int which)
    {
        transformStep (split, which, data, Direction::forward);
        transformStep (split, which, data, Direction::inverse);
    };
    for (int earlier = 0; earlier < step; ++earlier)
        forwardAndInverse (earlier);
    for (auto _ : state)
    {
        forwardAndInverse (step);
        benchmark::ClobberMemory();
    }
}

void sizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("size")->RangeMultiplier (2)->Range (8192, 65536);
}

void sizesAndLevels (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "size", "levels" })->ArgsProduct ({ { 8192, 16384, 32768, 65536 }, { 1, 2 } });
}
} // namespace

BENCHMARK (BM_WholeRealFftForward)->Apply (sizes);
BENCHMARK (BM_SplitRealFftForward)->Apply (sizesAndLevels);
BENCHMARK (BM_WholeRealFftInverse)->Apply (sizes);
BENCHMARK (BM_SplitRealFftInverse)->Apply (sizesAndLevels);
BENCHMARK (BM_SplitRealFftOneStep)
    ->ArgNames ({ "size", "levels", "step" })
    ->ArgsProduct ({ { 32768 }, { 1 }, { 0, 1 } })
    ->ArgsProduct ({ { 32768 }, { 2 }, { 0, 1, 2, 3 } });
