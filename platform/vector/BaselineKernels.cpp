/*
 * Instantiates the shared kernel loops with separately rounded multiply-adds and gathers them in
 * one constant table, handed out by reference. The sliding dot products get wrappers here, since
 * their template also wants a callable giving each sum's starting value.
 */
#include "platform/vector/KernelLoops.h"
#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{
namespace
{
using Arithmetic = kernels::SeparateMultiplyAdd;

// Reads count + tapCount - 1 source floats: 8 results from 4 taps reach source[10].
void slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    kernels::slidingDotProducts<Arithmetic> (source, taps, tapCount, dest, count, [] (int) { return 0.0f; });
}

void addSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    // Each old dest[k] is read before its own store, so it is added exactly once.
    kernels::slidingDotProducts<Arithmetic> (source, taps, tapCount, dest, count, [dest] (int k) { return dest[k]; });
}

void slidingDotProductRows (const float* const* sources, const float* const* taps, int tapCount, float* const* dests, int rows,
                            int count, bool add) noexcept
{
    // Rows run in order; zero rows write nothing.
    for (int row = 0; row < rows; ++row)
        (add ? addSlidingDotProducts : slidingDotProducts) (sources[row], taps[row], tapCount, dests[row], count);
}

// Entries bind by position: swapping add and multiply, which share a signature, would still
// compile.
constexpr VectorKernels baselineKernels {
    kernels::add<Arithmetic>,
    kernels::multiply<Arithmetic>,
    kernels::multiplyByConstant<Arithmetic>,
    kernels::complexMultiply<Arithmetic>,
    kernels::complexAddProduct<Arithmetic>,
    kernels::dotProduct<Arithmetic>,
    kernels::phase<Arithmetic>,
    kernels::polarToCartesian<Arithmetic>,
    slidingDotProducts,
    addSlidingDotProducts,
    slidingDotProductRows,
    kernels::addSquaredMagnitudes<Arithmetic>,
    kernels::standardNormalPairs<Arithmetic>,
};
} // namespace

const VectorKernels& getBaselineKernels() noexcept
{
    return baselineKernels;
}

} // namespace kelm::platform
