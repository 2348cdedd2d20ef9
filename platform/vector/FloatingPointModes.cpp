#include "platform/vector/FloatingPointModes.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

namespace kelm::platform
{

namespace
{
// MXCSR bits: flush-to-zero (results) and denormals-are-zero (inputs); the low six bits are the
// sticky exception flags, which are results, not modes.
constexpr unsigned int flushModeBits = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;
constexpr unsigned int exceptionFlagBits = _MM_EXCEPT_MASK;

unsigned short readX87ControlWord() noexcept
{
    unsigned short word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void writeX87ControlWord (unsigned short word) noexcept
{
    asm volatile("fldcw %0" : : "m"(word));
}
} // namespace

void flushDenormalsOnThisThread() noexcept
{
    _mm_setcsr (_mm_getcsr() | flushModeBits);
}

bool areDenormalsFlushed() noexcept
{
    return (_mm_getcsr() & flushModeBits) == flushModeBits;
}

ScopedFloatingPointModes::ScopedFloatingPointModes() noexcept
    : sseControl (_mm_getcsr() & ~exceptionFlagBits),
      x87Control (readX87ControlWord())
{
}

ScopedFloatingPointModes::~ScopedFloatingPointModes()
{
    _mm_setcsr ((_mm_getcsr() & exceptionFlagBits) | sseControl);
    if (readX87ControlWord() != x87Control)
        writeX87ControlWord (x87Control);
}

} // namespace kelm::platform
