// One forward and one inverse real transform per iteration, on a prepared (cached) plan.
#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace kelm::platform;

void BM_RealFftForwardInverse (benchmark::State& state)
{
    // Prepared as the engine prepares its sizes (measured plans), not planned on demand.
    const int length = static_cast<int> (state.range (0));
    RealFftPlan plan;
    if (RealFftPlan::prepareOrder (RealFftPlan::getOrderOfLength (length)) != VectorStatus::ok
        || plan.initialise (length) != VectorStatus::ok)
    {
        state.SkipWithError ("transform could not be initialised");
        return;
    }
    RealFftPlan::waitForMeasuredPlans();

    auto samples = makeAlignedArray<float> (static_cast<std::size_t> (length));
    auto restored = makeAlignedArray<float> (static_cast<std::size_t> (length));
    auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
    for (int n = 0; n < length; ++n)
        samples[static_cast<std::size_t> (n)] = std::sin (0.01f * static_cast<float> (n));

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (plan.forward (samples.get(), bins.get()));
        benchmark::DoNotOptimize (plan.inverse (bins.get(), restored.get()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * length);
}

void BM_RealFftInitialisePrepared (benchmark::State& state)
{
    // What a size change costs once the cache holds the order: the work buffer only.
    const int length = static_cast<int> (state.range (0));
    RealFftPlan::prepareOrder (RealFftPlan::getOrderOfLength (length));
    RealFftPlan plan;
    for (auto _ : state)
        benchmark::DoNotOptimize (plan.initialise (length));
}

} // namespace

BENCHMARK (BM_RealFftForwardInverse)->RangeMultiplier (2)->Range (256, 32768);
BENCHMARK (BM_RealFftInitialisePrepared)->Arg (256)->Arg (32768);
