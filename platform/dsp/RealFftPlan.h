#pragma once

#include "platform/vector/AlignedMemory.h"
#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

/** The real fast Fourier transform of a power-of-two length N, in packed form: N real samples
    give N / 2 + 1 complex bins (bin 0 and bin N / 2 with zero imaginary parts), and back. Neither
    direction scales, so a forward and an inverse transform in a row multiply by N.

    Runs on FFTW through a process-wide cache of plans, one pair per order (log2 N), which is
    never emptied. FFTW's planner is not thread-safe, so every planner call runs under one lock;
    executing a cached plan takes no lock and may run on many threads at once. Fill the cache at
    prepare time (prepareOrder); initialise then only allocates its work buffer and never plans.

    A transform object is used by one thread at a time. Its data must be aligned like the plans'
    buffers (16 bytes or better; every signal row is 64-byte aligned). */
class RealFftPlan
{
public:
    /** The longest transform: 2^24 points. */
    static constexpr int maximumOrder = 24;

    /** log2 of length for a power of two from 1 to 2^maximumOrder; -1 for anything else. */
    static int getOrderOfLength (int length) noexcept;

    /** Plans the transforms of length 2^order into the cache unless they are there already.
        Takes the planner lock and allocates: prepare time only. Errors: order outside
        [0, maximumOrder] fftOrderError; FFTW refusing fftPlanError. */
    static VectorStatus prepareOrder (int order) noexcept;

    /** True when prepareOrder succeeded for this order. Lock-free. */
    static bool isOrderPrepared (int order) noexcept;

    //==============================================================================
    RealFftPlan() = default;
    ~RealFftPlan() = default;
    RealFftPlan (RealFftPlan&& other) noexcept;
    RealFftPlan& operator= (RealFftPlan&& other) noexcept;
    RealFftPlan (const RealFftPlan&) = delete;
    RealFftPlan& operator= (const RealFftPlan&) = delete;

    /** Makes this object a transform of the given length. Allocates its work buffer, and plans
        (under the planner lock) when the order is not in the cache yet. Errors (the object is
        released then): length < 1 sizeError, not a power of two up to 2^maximumOrder
        fftOrderError, allocation memoryAllocationError, planning fftPlanError. */
    VectorStatus initialise (int length) noexcept;

    /** Frees the work buffer; the object is uninitialised again. The cached plans stay. */
    void release() noexcept;

    /** length real samples from source into length / 2 + 1 bins at dest. source is not changed;
        source and dest must not overlap. */
    VectorStatus forward (const float* source, std::complex<float>* dest) noexcept;

    /** length / 2 + 1 bins from source back into length real samples at dest. source is not
        changed (the bins are copied into the work buffer first: the inverse transform destroys
        its input); source and dest may overlap. */
    VectorStatus inverse (const std::complex<float>* source, float* dest) noexcept;

    bool isInitialised() const noexcept { return plans != nullptr; }
    int getLength() const noexcept { return length; }
    int getOrder() const noexcept { return order; }
    int getNumBins() const noexcept { return length / 2 + 1; }

    struct Plans; // the cached FFTW plans of one order

private:
    const Plans* plans = nullptr;
    AlignedArray<std::complex<float>> workBins; // copy of the inverse transform's input
    int length = 0;
    int order = -1;
};

} // namespace kelm::platform
