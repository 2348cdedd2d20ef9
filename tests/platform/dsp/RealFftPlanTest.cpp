/*
 * Checks a real-input FFT against a slow direct transform, along with the plan cache behind it. A
 * RealFftPlan is initialised with a power-of-two length; forward() then turns that many samples
 * into length / 2 + 1 complex bins, and inverse() turns them back, scaled up by the length. Plans
 * are shared by the whole process, one order serving many objects, so what one test prepares is
 * visible to later ones. Tests about planning therefore reserve orders for themselves, and the
 * test of behaviour at exit runs in a process of its own.
 */
#include "platform/dsp/RealFftPlan.h"

#include "platform/maths/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kelm::platform
{
namespace
{

// A sine, a ramp and an offset together, so the signal has no symmetry that could hide swapped or
// conjugated bins. Sample 0 is -0.1 for any length.
AlignedArray<float> makeSamples (int length)
{
    auto samples = makeAlignedArray<float> (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
        samples[static_cast<std::size_t> (n)] = static_cast<float> (std::sin (0.7 * n) + 0.25 * n / length - 0.1);
    return samples;
}

// The defining sum, in double, with the sign of the exponent that forward() must match. Bins above
// length / 2 are left out because for real input they are conjugates of those below. The cost
// grows with the square of the length, so this suits short transforms only.
std::vector<std::complex<double>> directDft (const float* samples, int length)
{
    std::vector<std::complex<double>> bins (static_cast<std::size_t> (length / 2 + 1));
    for (int k = 0; k <= length / 2; ++k)
        for (int n = 0; n < length; ++n)
            bins[static_cast<std::size_t> (k)] += static_cast<double> (samples[n]) * std::polar (1.0, -twoPi * k * n / length);
    return bins;
}

TEST (RealFftPlanTest, OrderOfLengthAcceptsOnlySupportedPowersOfTwo)
{
    // 1 << 25 is a power of two but lies beyond the largest supported order, 24, so it gets the
    // same -1 as 3 or 1000.
    const std::pair<int, int> cases[] = {
        { 1, 0 }, { 2, 1 }, { 1024, 10 }, { 1 << 24, 24 }, { 0, -1 }, { -8, -1 }, { 3, -1 }, { 1000, -1 }, { 1 << 25, -1 },
    };
    for (const auto& [length, order] : cases)
        EXPECT_EQ (RealFftPlan::getOrderOfLength (length), order) << length;
}

TEST (RealFftPlanTest, ForwardMatchesADirectDftInPackedForm)
{
    for (const int length : { 1, 2, 8, 64, 256 })
    {
        RealFftPlan plan;
        ASSERT_EQ (plan.initialise (length), VectorStatus::ok) << length;
        EXPECT_EQ (plan.getNumBins(), length / 2 + 1);

        // The data comes from makeAlignedArray because the transforms refuse misaligned pointers.
        const auto samples = makeSamples (length);
        auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
        ASSERT_EQ (plan.forward (samples.get(), bins.get()), VectorStatus::ok);

        const auto expected = directDft (samples.get(), length);
        for (int k = 0; k < plan.getNumBins(); ++k)
        {
            // The limit grows with the length because a bin sums that many samples.
            EXPECT_NEAR (bins[static_cast<std::size_t> (k)].real(), expected[static_cast<std::size_t> (k)].real(), 1.0e-4 * length)
                << length << " bin " << k;
            EXPECT_NEAR (bins[static_cast<std::size_t> (k)].imag(), expected[static_cast<std::size_t> (k)].imag(), 1.0e-4 * length)
                << length << " bin " << k;
        }
        // For real input the first and last bins are real. The imaginary parts must be exactly
        // zero, not just small, so a caller may rely on them. At length 1 both checks look at the
        // same bin.
        EXPECT_EQ (bins[0].imag(), 0.0f);
        EXPECT_EQ (bins[static_cast<std::size_t> (plan.getNumBins() - 1)].imag(), 0.0f);
    }
}

// Neither direction divides by the length, so a round trip multiplies by it: at length 16 the
// first sample goes in as -0.1 and comes back as -1.6. A caller who wants the original level has
// to scale it.
TEST (RealFftPlanTest, ForwardThenInverseScalesByTheLengthAndKeepsTheInputs)
{
    for (const int length : { 2, 16, 4096 })
    {
        RealFftPlan plan;
        ASSERT_EQ (plan.initialise (length), VectorStatus::ok);
        const auto samples = makeSamples (length);
        const std::vector<float> original (samples.get(), samples.get() + length);

        auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
        ASSERT_EQ (plan.forward (samples.get(), bins.get()), VectorStatus::ok);
        // Copied before the inverse runs, to show below that the bins survive. FFTW's
        // complex-to-real transforms overwrite their input by default, so keeping it is a promise
        // that needs checking.
        const std::vector<std::complex<float>> spectrum (bins.get(), bins.get() + plan.getNumBins());

        auto restored = makeAlignedArray<float> (static_cast<std::size_t> (length));
        ASSERT_EQ (plan.inverse (bins.get(), restored.get()), VectorStatus::ok);

        for (int n = 0; n < length; ++n)
            ASSERT_NEAR (restored[static_cast<std::size_t> (n)], original[static_cast<std::size_t> (n)] * length, 2.0e-5 * length)
                << length << " " << n;
        EXPECT_EQ (std::vector<float> (samples.get(), samples.get() + length), original);
        EXPECT_EQ (std::vector<std::complex<float>> (bins.get(), bins.get() + plan.getNumBins()), spectrum);
    }
}

TEST (RealFftPlanTest, InverseOverwritingTheSourceGivesTheSameSamples)
{
    for (const int length : { 2, 16, 4096 })
    {
        RealFftPlan plan;
        ASSERT_EQ (plan.initialise (length), VectorStatus::ok);
        const auto samples = makeSamples (length);
        auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
        ASSERT_EQ (plan.forward (samples.get(), bins.get()), VectorStatus::ok);

        auto copied = makeAlignedArray<float> (static_cast<std::size_t> (length));
        auto overwriting = makeAlignedArray<float> (static_cast<std::size_t> (length));
        // This must run first: the overwriting form may destroy the bins that both calls read. The
        // results are compared exactly, so the two forms may not differ even in rounding.
        ASSERT_EQ (plan.inverse (bins.get(), copied.get()), VectorStatus::ok);
        ASSERT_EQ (plan.inverseOverwritingSource (bins.get(), overwriting.get()), VectorStatus::ok);
        EXPECT_EQ (std::vector<float> (overwriting.get(), overwriting.get() + length),
                   std::vector<float> (copied.get(), copied.get() + length))
            << length;
    }
}

TEST (RealFftPlanTest, InverseOverwritingTheSourceRefusesOverlapsAndBadPointers)
{
    RealFftPlan plan;
    auto buffer = makeAlignedArray<float> (64);
    // A std::complex<float> is laid out as two floats, so one buffer can serve as bins and samples
    // at any chosen distance.
    auto* bins = reinterpret_cast<std::complex<float>*> (buffer.get());
    // No length is known yet, so this must fail even though the two areas are well apart.
    EXPECT_EQ (plan.inverseOverwritingSource (bins, buffer.get() + 32), VectorStatus::notInitialisedError);

    ASSERT_EQ (plan.initialise (16), VectorStatus::ok);
    // 9 bins take 18 floats: samples from float 16 on overlap them, from float 32 on do not.
    EXPECT_EQ (plan.inverseOverwritingSource (bins, buffer.get() + 16), VectorStatus::badArgumentError);
    // Overlap from the other side: the bins take floats 8 to 25 and the samples 0 to 15, so they
    // share 8 to 15.
    EXPECT_EQ (plan.inverseOverwritingSource (bins + 4, buffer.get()), VectorStatus::badArgumentError);
    EXPECT_EQ (plan.inverseOverwritingSource (bins, buffer.get() + 32), VectorStatus::ok);
    EXPECT_EQ (plan.inverseOverwritingSource (nullptr, buffer.get() + 32), VectorStatus::nullPointerError);
    // Clear of the bins, but one float past an aligned address.
    EXPECT_EQ (plan.inverseOverwritingSource (bins, buffer.get() + 33), VectorStatus::alignmentError);
}

TEST (RealFftPlanTest, BadLengthsFailAndLeaveTheObjectReleased)
{
    RealFftPlan plan;
    ASSERT_EQ (plan.initialise (64), VectorStatus::ok);
    // A failed initialise() also gives up the transform set up before it, so the old length must
    // not be used afterwards.
    EXPECT_EQ (plan.initialise (1000), VectorStatus::fftOrderError);
    EXPECT_FALSE (plan.isInitialised());
    EXPECT_EQ (plan.getLength(), 0);
    EXPECT_EQ (plan.initialise (0), VectorStatus::sizeError);
    EXPECT_EQ (plan.initialise (1 << 25), VectorStatus::fftOrderError);
    EXPECT_EQ (RealFftPlan::prepareOrder (-1), VectorStatus::fftOrderError);
    EXPECT_EQ (RealFftPlan::prepareOrder (RealFftPlan::maximumOrder + 1), VectorStatus::fftOrderError);

    // Plain arrays, with no alignment promised: the missing set-up has to be reported whatever the
    // pointers are.
    float samples[4] = {};
    std::complex<float> bins[3] = {};
    EXPECT_EQ (plan.forward (samples, bins), VectorStatus::notInitialisedError);
    EXPECT_EQ (plan.inverse (bins, samples), VectorStatus::notInitialisedError);
}

TEST (RealFftPlanTest, NullAndMisalignedDataAreRejected)
{
    RealFftPlan plan;
    ASSERT_EQ (plan.initialise (8), VectorStatus::ok);
    // Twice the 8 samples needed, so that the pointer moved on by one float still has a full block
    // behind it.
    auto samples = makeAlignedArray<float> (16);
    auto bins = makeAlignedArray<std::complex<float>> (8);
    EXPECT_EQ (plan.forward (nullptr, bins.get()), VectorStatus::nullPointerError);
    EXPECT_EQ (plan.inverse (bins.get(), nullptr), VectorStatus::nullPointerError);
    EXPECT_EQ (plan.forward (samples.get() + 1, bins.get()), VectorStatus::alignmentError);
    EXPECT_EQ (plan.inverse (bins.get(), samples.get() + 1), VectorStatus::alignmentError);
}

TEST (RealFftPlanTest, APreparedOrderInitialisesWithoutPlanning)
{
    // An order no other test uses, so the cache starts without it.
    constexpr int order = 19;
    // Prepared orders stay in the shared cache, so a new test must not use order 19, nor 11, which
    // is reserved further down. This check reports such a clash directly, before the allocation
    // counts go wrong.
    ASSERT_FALSE (RealFftPlan::isOrderPrepared (order));

    ASSERT_EQ (RealFftPlan::prepareOrder (order), VectorStatus::ok);
    EXPECT_TRUE (RealFftPlan::isOrderPrepared (order));

    // Planning needs scratch buffers; a prepared order needs only the object's work buffer.
    const auto before = getAlignedAllocationCount();
    RealFftPlan plan;
    ASSERT_EQ (plan.initialise (1 << order), VectorStatus::ok);
    EXPECT_EQ (getAlignedAllocationCount(), before + 1);
    // Preparing an order again finds it in the cache, so the count stays where initialise() left
    // it.
    EXPECT_EQ (RealFftPlan::prepareOrder (order), VectorStatus::ok);
    EXPECT_EQ (getAlignedAllocationCount(), before + 1);
}

/** Forward against a direct DFT, then back, on an initialised transform. */
void expectTransformsCorrectly (RealFftPlan& plan)
{
    // A failed ASSERT returns from this function only; the calling test carries on with its next
    // plan.
    const int length = plan.getLength();
    const auto samples = makeSamples (length);
    auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
    ASSERT_EQ (plan.forward (samples.get(), bins.get()), VectorStatus::ok);
    const auto expected = directDft (samples.get(), length);
    for (int k = 0; k < plan.getNumBins(); ++k)
        ASSERT_LT (std::abs (std::complex<double> (bins[static_cast<std::size_t> (k)]) - expected[static_cast<std::size_t> (k)]),
                   1.0e-4 * length)
            << length << " bin " << k;

    auto restored = makeAlignedArray<float> (static_cast<std::size_t> (length));
    ASSERT_EQ (plan.inverse (bins.get(), restored.get()), VectorStatus::ok);
    for (int n = 0; n < length; ++n)
        ASSERT_NEAR (restored[static_cast<std::size_t> (n)], samples[static_cast<std::size_t> (n)] * length, 2.0e-5 * length)
            << length << " " << n;
}

TEST (RealFftPlanTest, PreparingMeasuresAndOnDemandPlanningEstimates)
{
    // Process-wide from here on: later tests in this process prepare by measuring too.
    RealFftPlan::useMeasuredPlanning();
    EXPECT_TRUE (RealFftPlan::isMeasuredPlanningOn());

    // An order no other test uses. On demand it is only estimated ...
    constexpr int order = 11;
    ASSERT_FALSE (RealFftPlan::isOrderPrepared (order));
    RealFftPlan onDemand;
    ASSERT_EQ (onDemand.initialise (1 << order), VectorStatus::ok);
    EXPECT_TRUE (RealFftPlan::isOrderPrepared (order));
    // Measured planning is on, yet initialise() alone does not have the order measured; that takes
    // prepareOrder().
    EXPECT_FALSE (RealFftPlan::isOrderMeasured (order));

    // ... and preparing has the worker measure it; objects before and after both transform
    // correctly, the one from before through the measured plan that replaced its estimate.
    ASSERT_EQ (RealFftPlan::prepareOrder (order), VectorStatus::ok);
    // The measuring happens on a worker, so without this wait the next check could run too early.
    RealFftPlan::waitForMeasuredPlans();
    EXPECT_TRUE (RealFftPlan::isOrderMeasured (order));
    RealFftPlan prepared;
    ASSERT_EQ (prepared.initialise (1 << order), VectorStatus::ok);
    expectTransformsCorrectly (onDemand);
    expectTransformsCorrectly (prepared);

    // Beyond the measured orders preparing stays an estimate, so a long one-off transform is
    // planned at once.
    constexpr int longOrder = RealFftPlan::maximumMeasuredOrder + 3;
    ASSERT_EQ (RealFftPlan::prepareOrder (longOrder), VectorStatus::ok);
    // Waiting here as well makes the false below mean that the order is not going to be measured,
    // not that the worker has yet to reach it.
    RealFftPlan::waitForMeasuredPlans();
    EXPECT_FALSE (RealFftPlan::isOrderMeasured (longOrder));
}

TEST (RealFftPlanTest, ThreadsPlanningTheSameOrderAtOnceAgree)
{
    constexpr int order = 14;
    constexpr int length = 1 << order;
    // Shared by the threads, which only read it. Each has its own plan object, bins and result,
    // which leaves the plan cache as the point where they meet.
    const auto samples = makeSamples (length);
    // Sized before the threads start, because each keeps a reference to its element and growing
    // the vector would invalidate them.
    std::vector<std::vector<std::complex<float>>> results (4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back (
            [&samples, &result]
            {
                RealFftPlan plan;
                // A failure leaves the result empty, and the checks after the join report it: the
                // size check for the first thread, the comparison for the others.
                if (plan.initialise (length) != VectorStatus::ok)
                    return;
                auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
                if (plan.forward (samples.get(), bins.get()) == VectorStatus::ok)
                    result.assign (bins.get(), bins.get() + plan.getNumBins());
            });
    for (auto& thread : threads)
        thread.join();

    // Without this, four empty results would count as agreement. The comparison that follows is
    // exact, since threads that ended up with different plans could differ in rounding.
    ASSERT_EQ (results[0].size(), static_cast<std::size_t> (length / 2 + 1));
    for (const auto& result : results)
        EXPECT_EQ (result, results[0]);
}

TEST (RealFftPlanTest, MovingHandsTheTransformOver)
{
    RealFftPlan plan;
    ASSERT_EQ (plan.initialise (32), VectorStatus::ok);
    RealFftPlan moved (std::move (plan));
    EXPECT_TRUE (moved.isInitialised());
    EXPECT_EQ (moved.getLength(), 32);
    // The moved-from object is used on purpose: it must report that it is not initialised, not
    // share or keep the transform.
    EXPECT_FALSE (plan.isInitialised());

    auto samples = makeSamples (32);
    // 32 / 2 + 1 bins.
    auto bins = makeAlignedArray<std::complex<float>> (17);
    EXPECT_EQ (moved.forward (samples.get(), bins.get()), VectorStatus::ok);
    EXPECT_EQ (plan.inverse (bins.get(), samples.get()), VectorStatus::notInitialisedError);
}

/** Forward against a direct DFT, for code that cannot use gtest's assertions. */
bool transformsCorrectly (RealFftPlan& plan)
{
    // Reads the length from the plan, so the plan must be initialised before the call.
    const int length = plan.getLength();
    const auto samples = makeSamples (length);
    auto bins = makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (plan.getNumBins()));
    if (plan.forward (samples.get(), bins.get()) != VectorStatus::ok)
        return false;
    const auto expected = directDft (samples.get(), length);
    // Written as a negated "less than" so that a NaN, which compares false with everything, counts
    // as wrong.
    for (int k = 0; k < plan.getNumBins(); ++k)
        if (! (std::abs (std::complex<double> (bins[static_cast<std::size_t> (k)]) - expected[static_cast<std::size_t> (k)])
               < 1.0e-4 * length))
            return false;
    return true;
}

/** Transforms once more as the process ends, after the plan cache has gone (statics die in the
    reverse order of their construction, and this one is made before the cache), then ends the
    process with 0 when the transform was right. */
struct TransformAtExit
{
    // The plan member is still alive here, as members are destroyed after the destructor's body.
    // _Exit ends the process at once, so later destructors do not run and this status replaces the
    // one given to exit().
    ~TransformAtExit() { std::_Exit (transformsCorrectly (plan) ? 0 : 3); }
    RealFftPlan plan;
};

// Shows that a transform object keeps its plan usable after the cache's own destructor has run.
// The order of construction matters: the static object is complete before its initialise() first
// touches the cache, so the cache is built later and destroyed earlier.
TEST (RealFftPlanDeathTest, ATransformStillInitialisedAtExitKeepsItsPlans)
{
    // A fresh process, in which the cache does not exist yet. At exit the cache gives its plans
    // and FFTW's planner state back, but not while a transform object holds them: a host may end
    // its process while a plug-in still renders on another thread.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The "threadsafe" style runs the test program anew for this statement, which is what gives
    // the fresh process. The exit codes tell the outcomes apart: 0 for a correct transform at
    // exit, 1 if the destructor did not decide the status, 2 for a failed set-up and 3 for a wrong
    // transform.
    EXPECT_EXIT (
        {
            static TransformAtExit user;
            if (user.plan.initialise (256) != VectorStatus::ok)
                std::_Exit (2);
            std::exit (1); // the user's destructor ends the process before this status counts
        },
        ::testing::ExitedWithCode (0), "");
}

} // namespace
} // namespace kelm::platform
