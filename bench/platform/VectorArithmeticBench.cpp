// The vector functions as callers see them: argument checks, then the loops of the table chosen
// for this processor (AVX2 with FMA where it has them, else the x86-64-v2 baseline; the two side
// by side are in VectorKernelsBench). Compare the per-element times here before considering
// hand-written SIMD: an element-wise kernel on aligned rows in cache should take well under a
// nanosecond per element.
#include "platform/vector/AlignedMemory.h"
#include "platform/vector/ComplexVector.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorMeasures.h"
#include "platform/vector/VectorThreshold.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace kelm::platform;

// Input and output rows for one benchmark run, filled once with fixed, repeatable values, so each
// run at a given length works on the same numbers.
struct Rows
{
    explicit Rows (int count)
        : a (makeAlignedArray<float> (static_cast<std::size_t> (count))),
          b (makeAlignedArray<float> (static_cast<std::size_t> (count))),
          dest (makeAlignedArray<float> (static_cast<std::size_t> (count))),
          za (makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (count))),
          zb (makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (count))),
          zdest (makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (count)))
    {
        // Row a swings between -1 and 1 and starts at exactly 0; row b stays between 0.5 and 2.5
        // and so never reaches zero. A period of a is about 63 elements, so even the shortest row
        // of 64 covers a full swing.
        for (int i = 0; i < count; ++i)
        {
            const auto index = static_cast<std::size_t> (i);
            a[index] = std::sin (0.1f * static_cast<float> (i));
            b[index] = 1.5f + std::cos (0.2f * static_cast<float> (i));
            // The complex rows reuse a and b, which must be filled first. zb is za turned by a
            // quarter: (a + ib) times -i gives b - ia, so both have the same magnitudes, never
            // below 0.5.
            za[index] = { a[index], b[index] };
            zb[index] = { b[index], -a[index] };
        }
    }

    AlignedArray<float> a, b, dest;
    AlignedArray<std::complex<float>> za, zb, zdest;
};

// Kernel is called as kernel (rows, count), with the row length taken from the benchmark's first
// argument.
template <typename Kernel>
void runKernel (benchmark::State& state, Kernel kernel)
{
    const int count = static_cast<int> (state.range (0));
    // Built before the timed loop, so neither the allocation nor the sines count towards the
    // result.
    Rows rows (count);
    for (auto _ : state)
    {
        kernel (rows, count);
        // Makes the compiler treat the destination writes as observed, since the kernels hand only
        // their return value to DoNotOptimize.
        benchmark::ClobberMemory();
    }
    // Counts elements, not calls: 1000 iterations at length 256 report 256000 items, and the
    // inverse of the item rate is the time per element.
    state.SetItemsProcessed (state.iterations() * count);
}

/** A measure that writes one value through its last argument: the value is kept too. */
template <typename Measure>
void runMeasure (benchmark::State& state, Measure measure)
{
    runKernel (state,
               [measure] (Rows& r, int n)
               {
                   // Fresh for each call, so no value carries over from one iteration to the next.
                   float result = 0.0f;
                   benchmark::DoNotOptimize (measure (r, n, result));
                   benchmark::DoNotOptimize (result);
               });
}

void BM_Add (benchmark::State& state)
{
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (add (r.a.get(), r.b.get(), r.dest.get(), n)); });
}

void BM_MultiplyByConstant (benchmark::State& state)
{
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (multiplyByConstant (r.a.get(), 0.7f, r.dest.get(), n)); });
}

void BM_Divide (benchmark::State& state)
{
    // The argument order matters: b has no zeros, while a[0] is exactly 0.
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (divide (r.b.get(), r.a.get(), r.dest.get(), n)); });
}

void BM_Set (benchmark::State& state)
{
    // Reads no source row, so this shows the cost of writing alone.
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (set (0.25f, r.dest.get(), n)); });
}

void BM_Maximum (benchmark::State& state)
{
    runMeasure (state, [] (Rows& r, int n, float& result) { return maximum (r.a.get(), n, result); });
}

void BM_DotProduct (benchmark::State& state)
{
    runMeasure (state, [] (Rows& r, int n, float& result) { return dotProduct (r.a.get(), r.b.get(), n, result); });
}

void BM_NormL2 (benchmark::State& state)
{
    runMeasure (state, [] (Rows& r, int n, float& result) { return normL2 (r.a.get(), n, result); });
}

void BM_ThresholdLessGreater (benchmark::State& state)
{
    // About two thirds of a sine lies beyond plus or minus 0.5, so the row has many elements
    // outside each limit as well as between them.
    runKernel (state, [] (Rows& r, int n)
               { benchmark::DoNotOptimize (thresholdLessGreater (r.a.get(), r.dest.get(), n, -0.5f, -0.5f, 0.5f, 0.5f)); });
}

void BM_ComplexMultiply (benchmark::State& state)
{
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (multiply (r.za.get(), r.zb.get(), r.zdest.get(), n)); });
}

void BM_ComplexAddProduct (benchmark::State& state)
{
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (addProduct (r.za.get(), r.zb.get(), r.zdest.get(), n)); });
}

void BM_Magnitude (benchmark::State& state)
{
    runKernel (state, [] (Rows& r, int n) { benchmark::DoNotOptimize (magnitude (r.za.get(), r.dest.get(), n)); });
}

} // namespace

// Runs lengths 64, 256, 1024 and 4096; the same range on every benchmark here keeps their rows
// comparable.
BENCHMARK (BM_Add)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_MultiplyByConstant)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_Divide)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_Set)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_Maximum)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_DotProduct)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_NormL2)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_ThresholdLessGreater)->RangeMultiplier (4)->Range (64, 4096);
// A complex element takes 8 bytes, so the three rows touch 96 KiB at length 4096, against 48 KiB
// for BM_Add.
BENCHMARK (BM_ComplexMultiply)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_ComplexAddProduct)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_Magnitude)->RangeMultiplier (4)->Range (64, 4096);
