/*
 * Checks the status texts, the sign rule of the status codes and the effect of initialisation on
 * the calling thread's floating-point modes. The text and sign tests share the list allStatuses,
 * while the initialisation test works on a thread of its own with the SSE control register.
 */
#include "platform/vector/VectorLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm::platform
{
namespace
{

// The first bit turns subnormal results into zero, the second treats subnormal inputs as zero.
constexpr unsigned int flushModeBits = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;

// A new status must be added here by hand, or the tests below won't cover it.
const VectorStatus allStatuses[] = {
    VectorStatus::divisionByZeroWarning, VectorStatus::ok,
    VectorStatus::badArgumentError,      VectorStatus::sizeError,
    VectorStatus::nullPointerError,      VectorStatus::memoryAllocationError,
    VectorStatus::divisionByZeroError,   VectorStatus::fftOrderError,
    VectorStatus::fftPlanError,          VectorStatus::alignmentError,
    VectorStatus::notInitialisedError,   VectorStatus::iirOrderError,
    VectorStatus::toneMagnitudeError,    VectorStatus::toneFrequencyError,
    VectorStatus::tonePhaseError,        VectorStatus::sampleFactorError,
    VectorStatus::samplePhaseError,      VectorStatus::thresholdError,
};

TEST (VectorLibraryTest, QuotedStatusTextsAreExact)
{
    EXPECT_STREQ (getVectorStatusText (VectorStatus::sizeError), "ippStsSizeErr: Incorrect value for data size");
    EXPECT_STREQ (getVectorStatusText (VectorStatus::nullPointerError), "ippStsNullPtrErr: Null pointer error");
}

TEST (VectorLibraryTest, EveryStatusHasItsOwnNamedText)
{
    std::set<std::string> texts;
    for (const auto status : allStatuses)
    {
        const std::string text = getVectorStatusText (status);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ (text.rfind ("ippSts", 0), 0u) << text;
        EXPECT_NE (text.find (": "), std::string::npos) << text;
        texts.insert (text);
    }
    // The set drops duplicates, so two statuses sharing a text would make it smaller than the
    // list.
    EXPECT_EQ (texts.size(), std::size (allStatuses));
    EXPECT_STREQ (getVectorStatusText (static_cast<VectorStatus> (-12345)), "ippStsUnknown: Unknown status");
}

TEST (VectorLibraryTest, SignOfStatusSeparatesErrorsFromWarnings)
{
    for (const auto status : allStatuses)
    {
        const int code = static_cast<int> (status);
        EXPECT_EQ (isVectorError (status), code < 0) << code;
        EXPECT_EQ (isVectorWarning (status), code > 0) << code;
    }
    EXPECT_FALSE (isVectorError (VectorStatus::ok));
    EXPECT_FALSE (isVectorWarning (VectorStatus::ok));
}

TEST (VectorLibraryTest, InitialisationLeavesTheCallingThreadsModesAlone)
{
    // The module's loading thread is the host's: subnormal numbers of its own arithmetic must
    // survive the set-up. Runs on a thread of its own, so the test runner's thread is untouched.
    std::thread (
        []
        {
            // Both modes start cleared, so that a set-up which switched them on and left them on
            // would show.
            _mm_setcsr (_mm_getcsr() & ~flushModeBits);
            // The exception flags are sticky and ordinary arithmetic may raise them, so they are
            // masked out of the comparison.
            const auto before = _mm_getcsr() & ~_MM_EXCEPT_MASK;

            EXPECT_EQ (initialiseVectorLibrary(), VectorStatus::ok);
            EXPECT_EQ (_mm_getcsr() & ~_MM_EXCEPT_MASK, before);
            // The product, about 1e-40, lies below the smallest normal float of about 1.2e-38 but
            // is still representable as a subnormal. volatile keeps the multiplication at run
            // time, under the thread's actual modes.
            volatile float tiny = 1.0e-30f;
            volatile float scale = 1.0e-10f;
            EXPECT_GT (tiny * scale, 0.0f); // a subnormal result survives
        })
        .join();
}

} // namespace
} // namespace kelm::platform
