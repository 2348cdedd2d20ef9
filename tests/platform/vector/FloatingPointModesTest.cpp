/*
 * Checks that subnormal flushing can be switched on for a thread and that a scoped guard restores
 * the modes it found. The modes are per-thread processor state, held in the SSE control register
 * and the x87 control word, so each body runs on its own thread through onFreshThread and the
 * changes end with it.
 */
#include "platform/vector/FloatingPointModes.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <thread>
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm::platform
{
namespace
{

constexpr unsigned int threadFlushBits = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;

unsigned short x87ControlWord()
{
    std::fenv_t environment;
    std::fegetenv (&environment);
    // The standard leaves fenv_t opaque; this member is how glibc on x86 exposes the saved x87
    // control word.
    return environment.__control_word;
}

/** Runs the test body on a thread of its own, starting with flushing off and round-to-nearest,
    so that the test runner's thread keeps its modes whatever the body does. */
template <typename Body>
void onFreshThread (Body body)
{
    // Capturing body by reference works because the thread is joined before this function returns.
    std::thread (
        [&body]
        {
            _mm_setcsr (_mm_getcsr() & ~threadFlushBits);
            std::fesetround (FE_TONEAREST);
            body();
        })
        .join();
}

TEST (FloatingPointModesTest, FlushingOnAThreadTurnsSubnormalResultsIntoZero)
{
    onFreshThread (
        []
        {
            // The volatile operands force the product to be computed at run time under the current
            // mode. 1e-30 times 1e-10 is 1e-40, below the smallest normal float (about 1.2e-38)
            // but still representable as a subnormal.
            volatile float tiny = 1.0e-30f;
            volatile float scale = 1.0e-10f;
            ASSERT_FALSE (areDenormalsFlushed());
            EXPECT_GT (tiny * scale, 0.0f);

            flushDenormalsOnThisThread();
            EXPECT_TRUE (areDenormalsFlushed());
            EXPECT_EQ (tiny * scale, 0.0f);
        });
}

TEST (FloatingPointModesTest, TheGuardPutsBackEveryModeAndKeepsTheExceptionFlagsRaised)
{
    onFreshThread (
        []
        {
            const auto sseBefore = _mm_getcsr();
            const auto x87Before = x87ControlWord();
            // Starting with no flags raised means that the inexact flag found at the end came from
            // the division inside the guard.
            std::feclearexcept (FE_ALL_EXCEPT);
            {
                const ScopedFloatingPointModes guard;
                flushDenormalsOnThisThread();
                std::fesetround (FE_TOWARDZERO); // the SSE and the x87 rounding both
                volatile double one = 1.0, three = 3.0;
                volatile double third = one / three; // raises the inexact flag
                static_cast<void> (third);
                // Makes sure the x87 word really changed; otherwise finding it equal after the
                // guard would prove nothing.
                ASSERT_NE (x87ControlWord(), x87Before);
            }
            EXPECT_FALSE (areDenormalsFlushed());
            EXPECT_EQ (std::fegetround(), FE_TONEAREST);
            // The exception flags are masked out on both sides because they are meant to differ:
            // the guard restores modes but lets flags raised in its scope survive.
            EXPECT_EQ (_mm_getcsr() & ~_MM_EXCEPT_MASK, sseBefore & ~_MM_EXCEPT_MASK);
            EXPECT_EQ (x87ControlWord(), x87Before);
            EXPECT_TRUE (std::fetestexcept (FE_INEXACT));
        });
}

TEST (FloatingPointModesTest, TheGuardKeepsFlushingThatTheCallerHad)
{
    onFreshThread (
        []
        {
            flushDenormalsOnThisThread();
            {
                const ScopedFloatingPointModes guard;
                // The opposite direction: flushing is on outside and switched off inside, so a
                // guard that merely turned flushing off at its end would fail.
                _mm_setcsr (_mm_getcsr() & ~threadFlushBits);
            }
            EXPECT_TRUE (areDenormalsFlushed());
        });
}

} // namespace
} // namespace kelm::platform
