#pragma once

#include "platform/vector/AlignedMemory.h"
#include "platform/vector/VectorLibrary.h"

#include <complex>

namespace kelm::platform
{

/** The real fast Fourier transform of a power-of-two length N, in packed form: N real samples
    give N / 2 + 1 complex bins (bin 0 and bin N / 2 with zero imaginary parts), and back. Neither
    direction scales, so a forward and an inverse transform in a row multiply by N.

    Runs on a private copy of FFTW, linked into the module where no other code in the host's
    process reaches it, through a process-wide cache of plans, one pair per order (log2 N).
    FFTW's planner is not thread-safe, so every planner call runs under one lock; executing a
    cached plan takes no lock and may run on many threads at once. Fill the cache at prepare time
    (prepareOrder); initialise then only allocates its work buffer and never plans. The cache is
    emptied, FFTW's planner state with it, only when the module unloads (or the process ends),
    and then only when no transform object is initialised any more.

    Plans are estimated (instant, and the same in every run) until useMeasuredPlanning is called,
    which the vector library's initialisation does at module load. From then on, prepareOrder
    also has transforms of up to 2^maximumMeasuredOrder points planned by timing the candidates
    on this processor, which takes some 10 to 600 ms per order (seconds for every size an engine
    uses), once per process, and gives transforms a quarter to a third faster. Measuring runs on
    a worker thread of the cache, so that preparing returns at once with estimated plans; each
    measured plan replaces the estimate of its order when it is ready, for every transform object
    at its next transform (no object waits for it). Planning on demand (initialise for an order
    nobody prepared) always estimates, so that it stays quick wherever it happens. Results of
    measured plans differ from the estimated plans' in the last bits, and may differ between
    processes.

    A transform object is used by one thread at a time. Its data must be aligned like the plans'
    buffers (16 bytes or better; every signal row is 64-byte aligned). */
class RealFftPlan
{
public:
    /** The longest transform: 2^24 points. */
    static constexpr int maximumOrder = 24;

    /** The longest transform planned by measuring: 2^15 points (the streaming sizes; longer ones
        serve one-off filter designs, for which measuring would take seconds). */
    static constexpr int maximumMeasuredOrder = 15;

    /** From now on, prepareOrder plans orders up to maximumMeasuredOrder by measuring (also
        those that hold estimated plans). Process-wide and lasting; thread-safe. */
    static void useMeasuredPlanning() noexcept;

    static bool isMeasuredPlanningOn() noexcept;

    /** log2 of length for a power of two from 1 to 2^maximumOrder; -1 for anything else. */
    static int getOrderOfLength (int length) noexcept;

    /** Plans the transforms of length 2^order into the cache unless they are there already, and
        where measuring is on and they are not measured yet, asks the worker to measure them.
        Takes the planner lock and allocates (the first call also starts the worker): prepare
        time only. Errors: order outside [0, maximumOrder] fftOrderError; FFTW refusing the
        estimate fftPlanError (a failed measurement keeps the estimate). */
    static VectorStatus prepareOrder (int order) noexcept;

    /** Waits until the worker has measured every order asked for so far. For benchmarks and
        tests that want the measured plans in place; never on the audio thread. */
    static void waitForMeasuredPlans();

    /** True when the cache holds plans of this order (prepared or made on demand). Lock-free. */
    static bool isOrderPrepared (int order) noexcept;

    /** True when the cache holds measured plans of this order. Lock-free. */
    static bool isOrderMeasured (int order) noexcept;

    //==============================================================================
    RealFftPlan() = default;
    ~RealFftPlan();
    RealFftPlan (RealFftPlan&& other) noexcept;
    RealFftPlan& operator= (RealFftPlan&& other) noexcept;
    RealFftPlan (const RealFftPlan&) = delete;
    RealFftPlan& operator= (const RealFftPlan&) = delete;

    /** Makes this object a transform of the given length, with the best plans in the cache.
        Allocates its work buffer, and plans (estimated, under the planner lock) when the order is
        not in the cache yet. Errors (the object is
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

    /** As inverse, without the copy: the transform works in source and leaves it overwritten.
        For spectra that are scratch anyway; source must be aligned like dest and must not
        overlap it. */
    VectorStatus inverseOverwritingSource (std::complex<float>* source, float* dest) noexcept;

    bool isInitialised() const noexcept { return plans != nullptr; }
    int getLength() const noexcept { return length; }
    int getOrder() const noexcept { return order; }
    int getNumBins() const noexcept { return length / 2 + 1; }

    struct Plans; // the cached FFTW plans of one order

private:
    /** The checks every transform makes: initialised, no null pointer, dest (and, where asked,
        source) aligned like the plans' buffers. */
    VectorStatus checkArguments (const void* source, const void* dest, bool sourceAligned) const noexcept;
    const Plans& currentPlans() const noexcept;

    const Plans* plans = nullptr;
    AlignedArray<std::complex<float>> workBins; // copy of the inverse transform's input
    int length = 0;
    int order = -1;
};

} // namespace kelm::platform
