#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::audio
{

/** The one place where a vector-library status becomes an exception: a negative status throws
    std::runtime_error with "IPP exception: " followed by the status text; success and warnings
    return quietly. Work done before the failing call stays done. */
void checkVectorStatus (platform::VectorStatus status);

} // namespace kelm::audio
