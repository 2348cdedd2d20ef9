/*
 * Picks the kernel table once and hands out that same choice afterwards.
 */
#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{

const VectorKernels& getActiveKernels() noexcept
{
    // The language initialises a local static once, even when threads race on the first call.
    static const VectorKernels& active = getAvx2FmaKernels() != nullptr ? *getAvx2FmaKernels() : getBaselineKernels();
    return active;
}

} // namespace kelm::platform
