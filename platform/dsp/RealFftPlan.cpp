#include "platform/dsp/RealFftPlan.h"

#include "platform/dsp/PlanMeasuringWorker.h"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace kelm::platform
{

struct RealFftPlan::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    bool measured = false;
};

namespace
{
// Plans made on demand (a transform initialised for an order that nobody prepared), and all
// plans until measured planning is turned on, are estimated: planning is instant and does not
// run the transforms, and the same plan (so the same result, bit for bit) comes out of every run.
constexpr unsigned estimatedPlanning = FFTW_ESTIMATE;

// Measured planning times the candidate algorithms on this processor and keeps the fastest (a
// quarter to a third faster than the estimate for the sizes that stream). FFTW's planner flags
// beyond the documented ones leave out strategies that do not win for one-dimensional
// power-of-two transforms (buffering, indirect and rank-splitting plans, slow and fixed-radix
// large codelets, threaded variants), which makes planning some 2.5 times quicker for the same
// plans. Up to 8192 points the planner also prunes candidates whose estimated cost is hopeless,
// which makes planning another five times quicker and finds plans as fast; from 16384 points on
// the full search finds an inverse transform a quarter faster than the pruned one, and those are
// the sizes where the time goes. Measured on an x86-64 server core: 7 to 42 ms per order up to
// 8192 points, 350 ms for 16384, 620 ms for 32768.
constexpr unsigned measuredPlanning = FFTW_MEASURE | FFTW_NO_BUFFERING | FFTW_NO_INDIRECT_OP | FFTW_NO_RANK_SPLITS
                                      | FFTW_NO_VRANK_SPLITS | FFTW_NO_NONTHREADED | FFTW_NO_SLOW | FFTW_NO_FIXED_RADIX_LARGE_N;
constexpr int largestPrunedOrder = 13;

std::atomic<bool> measuredPlanningOn { false };

// Transform objects that hold the cache's plans (initialised, not yet released), on any thread.
std::atomic<int> initialisedTransforms { 0 };

bool shouldMeasure (int order) noexcept
{
    return measuredPlanningOn.load() && order <= RealFftPlan::maximumMeasuredOrder;
}

unsigned measuredPlannerFlags (int order) noexcept
{
    return order <= largestPrunedOrder ? measuredPlanning | FFTW_ALLOW_PRUNING : measuredPlanning;
}

VectorStatus planOrder (int order, bool measure) noexcept;
void destroyPlans (const RealFftPlan::Plans* plans) noexcept;

struct PlanCache
{
    // A host may unload the module and load it again many times (plug-in scans do): the plans go
    // with the module, once the worker can no longer make new ones, and so does the planner state
    // of our copy of FFTW (its tables of what it planned), which would otherwise stay behind in
    // the process at every unload. A transform object still initialised here (a host that ends
    // its process while a plug-in still renders) could run its plans on another thread: then
    // everything stays as it is.
    ~PlanCache()
    {
        worker.stop();
        if (initialisedTransforms.load() != 0)
            return;
        const std::lock_guard<std::mutex> lock (plannerLock);
        for (auto& plans : plansByOrder)
            destroyPlans (plans.exchange (nullptr));
        for (auto& plans : replacedByOrder)
            destroyPlans (std::exchange (plans, nullptr));
        fftwf_cleanup();
    }

    std::mutex plannerLock; // guards every call into FFTW's planner
    // The best plans of each order so far. A measured plan replaces an estimated one (and is
    // never replaced itself); the replaced plans stay alive, because transform objects may still
    // be executing them.
    std::array<std::atomic<const RealFftPlan::Plans*>, RealFftPlan::maximumOrder + 1> plansByOrder {};
    std::array<const RealFftPlan::Plans*, RealFftPlan::maximumOrder + 1> replacedByOrder {}; // under the lock
    // Last: stops before the plans it fills go away. A failed measurement keeps the estimate,
    // which works as well.
    PlanMeasuringWorker worker { [] (int order) { planOrder (order, true); } };
};

PlanCache& getPlanCache()
{
    static PlanCache cache;
    return cache;
}

const RealFftPlan::Plans* findPlans (int order) noexcept
{
    return getPlanCache().plansByOrder[static_cast<std::size_t> (order)].load (std::memory_order_acquire);
}

bool isAlignedLikePlans (const void* data) noexcept
{
    // The plans were made on 64-byte aligned buffers; FFTW needs new arrays with the same
    // alignment relative to its vector width.
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (data))) == 0;
}

/** Memory from FFTW's allocator for the planner to work in; freed with the object. */
class PlannerBuffer
{
public:
    explicit PlannerBuffer (std::size_t bytes) noexcept : data (fftwf_malloc (bytes)) {}
    ~PlannerBuffer() { fftwf_free (data); }
    PlannerBuffer (const PlannerBuffer&) = delete;
    PlannerBuffer& operator= (const PlannerBuffer&) = delete;
    void* get() const noexcept { return data; }

private:
    void* data;
};

bool isGoodEnough (const RealFftPlan::Plans* existing, bool measure) noexcept
{
    return existing != nullptr && (existing->measured || ! measure);
}

void destroyPlans (const RealFftPlan::Plans* plans) noexcept
{
    if (plans == nullptr)
        return;
    if (plans->forward != nullptr)
        fftwf_destroy_plan (plans->forward);
    if (plans->inverse != nullptr)
        fftwf_destroy_plan (plans->inverse);
    delete plans;
}

/** Plans the order into the cache unless it holds plans that are good enough: any plans for an
    on-demand request, measured ones for the worker. The two directions are planned under the
    planner lock one at a time, so that a measurement in progress holds up another thread's
    quick estimate for one timing run at most. */
VectorStatus planOrder (int order, bool measure) noexcept
{
    auto& cache = getPlanCache();
    auto& slot = cache.plansByOrder[static_cast<std::size_t> (order)];
    if (isGoodEnough (slot.load (std::memory_order_acquire), measure))
        return VectorStatus::ok;

    // The planner's scratch comes from FFTW's own allocator (aligned for its vector code like our
    // signals' rows), not from the vector library's: the worker plans while the audio thread
    // runs, and the vector library's blocks are what allocation checks on that thread count.
    const int length = 1 << order;
    const PlannerBuffer samples (sizeof (float) * static_cast<std::size_t> (length));
    const PlannerBuffer bins (sizeof (fftwf_complex) * static_cast<std::size_t> (length / 2 + 1));
    auto* plans = new (std::nothrow) RealFftPlan::Plans();
    if (samples.get() == nullptr || bins.get() == nullptr || plans == nullptr)
    {
        delete plans;
        return VectorStatus::memoryAllocationError;
    }

    auto* binData = static_cast<fftwf_complex*> (bins.get());
    auto* sampleData = static_cast<float*> (samples.get());
    const unsigned flags = measure ? measuredPlannerFlags (order) : estimatedPlanning;
    plans->measured = measure;
    {
        const std::lock_guard<std::mutex> lock (cache.plannerLock);
        plans->forward = fftwf_plan_dft_r2c_1d (length, sampleData, binData, flags);
    }
    const std::lock_guard<std::mutex> lock (cache.plannerLock);
    if (plans->forward != nullptr)
        plans->inverse = fftwf_plan_dft_c2r_1d (length, binData, sampleData, flags);
    if (plans->forward == nullptr || plans->inverse == nullptr)
    {
        destroyPlans (plans);
        return VectorStatus::fftPlanError;
    }
    // Another thread may have planned the order meanwhile; a measured plan is never replaced.
    if (isGoodEnough (slot.load (std::memory_order_acquire), measure))
    {
        destroyPlans (plans);
        return VectorStatus::ok;
    }

    // Kept as long as the cache: transform objects on any thread may still execute them.
    cache.replacedByOrder[static_cast<std::size_t> (order)] = slot.load (std::memory_order_acquire);
    slot.store (plans, std::memory_order_release);
    return VectorStatus::ok;
}
} // namespace

void RealFftPlan::useMeasuredPlanning() noexcept
{
    measuredPlanningOn.store (true);
}

bool RealFftPlan::isMeasuredPlanningOn() noexcept
{
    return measuredPlanningOn.load();
}

int RealFftPlan::getOrderOfLength (int length) noexcept
{
    if (length < 1 || (length & (length - 1)) != 0)
        return -1;
    int order = 0;
    while ((1 << order) < length)
        ++order;
    return order <= maximumOrder ? order : -1;
}

VectorStatus RealFftPlan::prepareOrder (int order) noexcept
{
    if (order < 0 || order > maximumOrder)
        return VectorStatus::fftOrderError;
    auto& worker = getPlanCache().worker;
    if (shouldMeasure (order))
        worker.notePlannerUse();
    const auto* existing = findPlans (order);
    if (existing == nullptr)
        if (const auto status = planOrder (order, false); status != VectorStatus::ok)
            return status;
    // Measuring takes far longer than the estimate (up to seconds for all the sizes an engine
    // uses): the worker does it while the estimate already serves.
    if (shouldMeasure (order) && (existing == nullptr || ! existing->measured))
        worker.request (order);
    return VectorStatus::ok;
}

void RealFftPlan::waitForMeasuredPlans()
{
    getPlanCache().worker.waitUntilIdle();
}

bool RealFftPlan::isOrderPrepared (int order) noexcept
{
    return order >= 0 && order <= maximumOrder && findPlans (order) != nullptr;
}

bool RealFftPlan::isOrderMeasured (int order) noexcept
{
    if (order < 0 || order > maximumOrder)
        return false;
    const auto* plans = findPlans (order);
    return plans != nullptr && plans->measured;
}

RealFftPlan::RealFftPlan (RealFftPlan&& other) noexcept
    : plans (std::exchange (other.plans, nullptr)),
      workBins (std::move (other.workBins)),
      length (std::exchange (other.length, 0)),
      order (std::exchange (other.order, -1))
{
}

RealFftPlan::~RealFftPlan()
{
    release();
}

RealFftPlan& RealFftPlan::operator= (RealFftPlan&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    plans = std::exchange (other.plans, nullptr);
    workBins = std::move (other.workBins);
    length = std::exchange (other.length, 0);
    order = std::exchange (other.order, -1);
    return *this;
}

VectorStatus RealFftPlan::initialise (int newLength) noexcept
{
    release();
    if (newLength < 1)
        return VectorStatus::sizeError;
    const int newOrder = getOrderOfLength (newLength);
    if (newOrder < 0)
        return VectorStatus::fftOrderError;

    // On demand, a missing order is only estimated: measuring could take longer than a block.
    if (findPlans (newOrder) == nullptr)
        if (const auto status = planOrder (newOrder, false); status != VectorStatus::ok)
            return status;

    workBins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (newLength / 2 + 1));
    if (workBins == nullptr)
        return VectorStatus::memoryAllocationError;

    plans = findPlans (newOrder);
    ++initialisedTransforms;
    length = newLength;
    order = newOrder;
    return VectorStatus::ok;
}

void RealFftPlan::release() noexcept
{
    if (plans != nullptr)
        --initialisedTransforms;
    plans = nullptr;
    workBins.reset();
    length = 0;
    order = -1;
}

const RealFftPlan::Plans& RealFftPlan::currentPlans() const noexcept
{
    // The cache's entry for the order, which a measured plan may have replaced since initialise
    // (the older plans stay alive); one atomic load, no lock.
    return *findPlans (order);
}

VectorStatus RealFftPlan::checkArguments (const void* source, const void* dest, bool sourceAligned) const noexcept
{
    if (plans == nullptr)
        return VectorStatus::notInitialisedError;
    if (source == nullptr || dest == nullptr)
        return VectorStatus::nullPointerError;
    if ((sourceAligned && ! isAlignedLikePlans (source)) || ! isAlignedLikePlans (dest))
        return VectorStatus::alignmentError;
    return VectorStatus::ok;
}

VectorStatus RealFftPlan::forward (const float* source, std::complex<float>* dest) noexcept
{
    if (const auto status = checkArguments (source, dest, true); status != VectorStatus::ok)
        return status;

    // The out-of-place real-to-complex plan leaves its input untouched.
    fftwf_execute_dft_r2c (currentPlans().forward, const_cast<float*> (source), reinterpret_cast<fftwf_complex*> (dest));
    return VectorStatus::ok;
}

VectorStatus RealFftPlan::inverse (const std::complex<float>* source, float* dest) noexcept
{
    // The bins go through the work buffer, so source may be anywhere (dest too, even over it).
    if (const auto status = checkArguments (source, dest, false); status != VectorStatus::ok)
        return status;

    std::memmove (workBins.get(), source, static_cast<std::size_t> (getNumBins()) * sizeof (std::complex<float>));
    fftwf_execute_dft_c2r (currentPlans().inverse, reinterpret_cast<fftwf_complex*> (workBins.get()), dest);
    return VectorStatus::ok;
}

VectorStatus RealFftPlan::inverseOverwritingSource (std::complex<float>* source, float* dest) noexcept
{
    if (const auto status = checkArguments (source, dest, true); status != VectorStatus::ok)
        return status;

    // The plans are out of place: an overlap would break them.
    const auto* sourceBytes = reinterpret_cast<const char*> (source);
    const auto* destBytes = reinterpret_cast<const char*> (dest);
    const auto sourceEnd = sourceBytes + static_cast<std::size_t> (getNumBins()) * sizeof (std::complex<float>);
    const auto destEnd = destBytes + static_cast<std::size_t> (length) * sizeof (float);
    if (sourceBytes < destEnd && destBytes < sourceEnd)
        return VectorStatus::badArgumentError;

    fftwf_execute_dft_c2r (currentPlans().inverse, reinterpret_cast<fftwf_complex*> (source), dest);
    return VectorStatus::ok;
}

} // namespace kelm::platform
