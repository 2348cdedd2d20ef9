#include "engine/product/EngineStatics.h"

#include <gtest/gtest.h>

#include <thread>

#include <xmmintrin.h>

namespace kelm::audio
{
namespace
{

constexpr unsigned flushToZeroBit = 0x8000u;
constexpr unsigned denormalsAreZeroBit = 0x0040u;

TEST (EngineStaticsTest, InitialisationFlushesDenormalsOnTheLoadingThread)
{
    // The flags belong to the calling thread: run it on a thread of its own, so that the other
    // tests of this executable keep the floating-point mode they expect.
    platform::VectorStatus status = platform::VectorStatus::notInitialisedError;
    bool flushedBefore = true;
    bool flushedAfter = false;
    std::thread loader ([&]
    {
        // A new thread inherits its creator's mode: start from flushing off.
        _mm_setcsr (_mm_getcsr() & ~(flushToZeroBit | denormalsAreZeroBit));
        flushedBefore = platform::areDenormalsFlushed();
        status = initialiseEngineStatics();
        flushedAfter = platform::areDenormalsFlushed();
    });
    loader.join();

    EXPECT_FALSE (platform::isVectorError (status));
    EXPECT_FALSE (flushedBefore);
    EXPECT_TRUE (flushedAfter);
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
