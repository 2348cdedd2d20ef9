// The two builds of the hot vector loops side by side: the x86-64-v2 baseline ("isa:0") and AVX2
// with FMA ("isa:1", skipped on a processor without them). Both run in one process, so a busy
// machine slows them alike; run with --benchmark_enable_random_interleaving=true and a few
// repetitions, and compare the two rows of each kernel and length. A build that is not clearly
// faster than the baseline has no place in the AVX2 table.
#include "platform/vector/AlignedMemory.h"
#include "platform/vector/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

namespace
{
using namespace kelm::platform;

constexpr int tapCount = 128; // the engine's direct convolution taps

struct Rows
{
    explicit Rows (int count)
    {
        const auto length = static_cast<std::size_t> (count + tapCount);
        a = makeAlignedArray<float> (length);
        b = makeAlignedArray<float> (length);
        dest = makeAlignedArray<float> (length);
        za = makeAlignedArray<std::complex<float>> (length);
        zb = makeAlignedArray<std::complex<float>> (length);
        zdest = makeAlignedArray<std::complex<float>> (length);
        for (std::size_t i = 0; i < length; ++i)
        {
            a[i] = std::sin (0.1f * static_cast<float> (i));
            b[i] = 1.5f + std::cos (0.2f * static_cast<float> (i));
            dest[i] = 0.0f;
            za[i] = { a[i], b[i] };
            zb[i] = { b[i], -a[i] };
            zdest[i] = {};
        }
    }

    AlignedArray<float> a, b, dest;
    AlignedArray<std::complex<float>> za, zb, zdest;
};

const VectorKernels* kernelsFor (benchmark::State& state)
{
    return state.range (0) == 0 ? &getBaselineKernels() : getAvx2FmaKernels();
}

template <typename Kernel>
void runKernel (benchmark::State& state, Kernel kernel)
{
    const VectorKernels* kernels = kernelsFor (state);
    if (kernels == nullptr)
    {
        state.SkipWithError ("this processor lacks AVX2 or FMA");
        return;
    }
    const int count = static_cast<int> (state.range (1));
    Rows rows (count);
    for (auto _ : state)
    {
        kernel (*kernels, rows, count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * count);
}

void BM_KernelAdd (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n) { k.add (r.a.get(), r.b.get(), r.dest.get(), n); });
}

void BM_KernelMultiply (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n) { k.multiply (r.a.get(), r.b.get(), r.dest.get(), n); });
}

void BM_KernelMultiplyByConstant (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n) { k.multiplyByConstant (r.a.get(), 0.7f, r.dest.get(), n); });
}

void BM_KernelComplexMultiply (benchmark::State& state)
{
    runKernel (state,
               [] (const VectorKernels& k, Rows& r, int n) { k.complexMultiply (r.za.get(), r.zb.get(), r.zdest.get(), n); });
}

void BM_KernelComplexAddProduct (benchmark::State& state)
{
    runKernel (state,
               [] (const VectorKernels& k, Rows& r, int n) { k.complexAddProduct (r.za.get(), r.zb.get(), r.zdest.get(), n); });
}

void BM_KernelDotProduct (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n)
               { benchmark::DoNotOptimize (k.dotProduct (r.a.get(), r.b.get(), n)); });
}

void BM_KernelPhase (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n) { k.phase (r.za.get(), r.dest.get(), n); });
}

void BM_KernelPolarToCartesian (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n) { k.polarToCartesian (r.b.get(), r.a.get(), r.zdest.get(), n); });
}

void BM_KernelAddSlidingDotProducts (benchmark::State& state)
{
    runKernel (state, [] (const VectorKernels& k, Rows& r, int n)
               { k.addSlidingDotProducts (r.a.get(), r.b.get(), tapCount, r.dest.get(), n); });
}

/** Both builds at the lengths the engine uses: a block, a block's spectrum, a partition's. */
void kernelCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "isa", "n" });
    for (const int count : { 64, 513, 4097 })
        for (const int isa : { 0, 1 })
            benchmark->Args ({ isa, count });
}

/** Dot products are also taken over a few weights or taps. */
void dotProductCases (benchmark::internal::Benchmark* benchmark)
{
    kernelCases (benchmark);
    for (const int count : { 12, 24 })
        for (const int isa : { 0, 1 })
            benchmark->Args ({ isa, count });
}

void slidingCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "isa", "n" });
    for (const int count : { 64, 512 })
        for (const int isa : { 0, 1 })
            benchmark->Args ({ isa, count });
}

} // namespace

BENCHMARK (BM_KernelAdd)->Apply (kernelCases);
BENCHMARK (BM_KernelMultiply)->Apply (kernelCases);
BENCHMARK (BM_KernelMultiplyByConstant)->Apply (kernelCases);
BENCHMARK (BM_KernelComplexMultiply)->Apply (kernelCases);
BENCHMARK (BM_KernelComplexAddProduct)->Apply (kernelCases);
BENCHMARK (BM_KernelDotProduct)->Apply (dotProductCases);
BENCHMARK (BM_KernelPhase)->Apply (kernelCases);
BENCHMARK (BM_KernelPolarToCartesian)->Apply (kernelCases);
BENCHMARK (BM_KernelAddSlidingDotProducts)->Apply (slidingCases);
