#include "platform/dsp/RealFftPlan.h"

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
};

namespace
{
// Estimated plans: planning is instant and does not touch the buffers, so preparing a plug-in
// instance stays quick, and the same plan (and so the same result, bit for bit) comes out of
// every run.
constexpr unsigned plannerFlags = FFTW_ESTIMATE;

struct PlanCache
{
    std::mutex plannerLock; // guards every call into FFTW's planner
    std::array<std::atomic<const RealFftPlan::Plans*>, RealFftPlan::maximumOrder + 1> plansByOrder {};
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

VectorStatus planOrder (int order) noexcept
{
    auto& cache = getPlanCache();
    const std::lock_guard<std::mutex> lock (cache.plannerLock);
    auto& slot = cache.plansByOrder[static_cast<std::size_t> (order)];
    if (slot.load (std::memory_order_acquire) != nullptr)
        return VectorStatus::ok;

    const int length = 1 << order;
    const auto samples = makeAlignedArray<float> (static_cast<std::size_t> (length));
    const auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (length / 2 + 1));
    auto* plans = new (std::nothrow) RealFftPlan::Plans();
    if (samples == nullptr || bins == nullptr || plans == nullptr)
    {
        delete plans;
        return VectorStatus::memoryAllocationError;
    }

    auto* binData = reinterpret_cast<fftwf_complex*> (bins.get());
    plans->forward = fftwf_plan_dft_r2c_1d (length, samples.get(), binData, plannerFlags);
    plans->inverse = fftwf_plan_dft_c2r_1d (length, binData, samples.get(), plannerFlags);
    if (plans->forward == nullptr || plans->inverse == nullptr)
    {
        if (plans->forward != nullptr)
            fftwf_destroy_plan (plans->forward);
        if (plans->inverse != nullptr)
            fftwf_destroy_plan (plans->inverse);
        delete plans;
        return VectorStatus::fftPlanError;
    }

    // Kept for the life of the process: transform objects on any thread may execute them.
    slot.store (plans, std::memory_order_release);
    return VectorStatus::ok;
}
} // namespace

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
    if (findPlans (order) != nullptr)
        return VectorStatus::ok;
    return planOrder (order);
}

bool RealFftPlan::isOrderPrepared (int order) noexcept
{
    return order >= 0 && order <= maximumOrder && findPlans (order) != nullptr;
}

RealFftPlan::RealFftPlan (RealFftPlan&& other) noexcept
    : plans (std::exchange (other.plans, nullptr)),
      workBins (std::move (other.workBins)),
      length (std::exchange (other.length, 0)),
      order (std::exchange (other.order, -1))
{
}

RealFftPlan& RealFftPlan::operator= (RealFftPlan&& other) noexcept
{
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

    if (const auto status = prepareOrder (newOrder); status != VectorStatus::ok)
        return status;

    workBins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (newLength / 2 + 1));
    if (workBins == nullptr)
        return VectorStatus::memoryAllocationError;

    plans = findPlans (newOrder);
    length = newLength;
    order = newOrder;
    return VectorStatus::ok;
}

void RealFftPlan::release() noexcept
{
    plans = nullptr;
    workBins.reset();
    length = 0;
    order = -1;
}

VectorStatus RealFftPlan::forward (const float* source, std::complex<float>* dest) noexcept
{
    if (plans == nullptr)
        return VectorStatus::notInitialisedError;
    if (source == nullptr || dest == nullptr)
        return VectorStatus::nullPointerError;
    if (! isAlignedLikePlans (source) || ! isAlignedLikePlans (dest))
        return VectorStatus::alignmentError;

    // The out-of-place real-to-complex plan leaves its input untouched.
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (source), reinterpret_cast<fftwf_complex*> (dest));
    return VectorStatus::ok;
}

VectorStatus RealFftPlan::inverse (const std::complex<float>* source, float* dest) noexcept
{
    if (plans == nullptr)
        return VectorStatus::notInitialisedError;
    if (source == nullptr || dest == nullptr)
        return VectorStatus::nullPointerError;
    if (! isAlignedLikePlans (dest))
        return VectorStatus::alignmentError;

    std::memmove (workBins.get(), source, static_cast<std::size_t> (getNumBins()) * sizeof (std::complex<float>));
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (workBins.get()), dest);
    return VectorStatus::ok;
}

} // namespace kelm::platform
