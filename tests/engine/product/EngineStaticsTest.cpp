#include "engine/product/EngineStatics.h"

#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/FloatingPointModes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <xmmintrin.h>

namespace kelm::audio
{
namespace
{

constexpr unsigned flushToZeroBit = 0x8000u;
constexpr unsigned denormalsAreZeroBit = 0x0040u;

TEST (EngineStaticsTest, InitialisationLeavesTheLoadingThreadsModesAndMeasuresTransformPlans)
{
    // The initialisation also turns on measured transform planning for the whole process, which
    // would swap plans under the bit-exact tests of this executable: it runs in a child process.
    // The modes belong to the calling thread, the host's: the loader is a thread of its own there.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            platform::VectorStatus status = platform::VectorStatus::notInitialisedError;
            bool flushedBefore = true;
            bool flushedAfter = true;
            std::thread loader (
                [&]
                {
                    // A new thread inherits its creator's mode: start from flushing off.
                    _mm_setcsr (_mm_getcsr() & ~(flushToZeroBit | denormalsAreZeroBit));
                    flushedBefore = platform::areDenormalsFlushed();
                    status = initialiseEngineStatics();
                    flushedAfter = platform::areDenormalsFlushed();
                });
            loader.join();

            if (platform::isVectorError (status))
                std::fputs ("initialisation failed\n", stderr);
            if (flushedBefore)
                std::fputs ("flushing was on before\n", stderr);
            if (flushedAfter)
                std::fputs ("flushing is on after\n", stderr);
            const bool measuring = platform::RealFftPlan::isMeasuredPlanningOn();
            if (! measuring)
                std::fputs ("transforms are not planned by measuring\n", stderr);
            std::exit (platform::isVectorError (status) || flushedBefore || flushedAfter || ! measuring ? 1 : 0);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (EngineStaticsTest, EmptySignalIsSharedAndEmpty)
{
    const auto& empty = getEmptySignal();
    EXPECT_EQ (&empty, &getEmptySignal());
    EXPECT_EQ (empty.getNumChannels(), 0);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

} // namespace
} // namespace kelm::audio
