#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::platform
{

/** dest[n] = magnitude * cos(2 pi frequency n + phase) for n < count, frequency in cycles per
    sample. Errors (nothing written): count <= 0 sizeError, null dest nullPointerError,
    magnitude not above 0 toneMagnitudeError, frequency outside [0, 0.5) toneFrequencyError,
    phase outside [0, 2 pi] tonePhaseError. The phase runs in double, so long tones keep their
    frequency and phase. */
VectorStatus generateCosineTone (float magnitude, float frequency, float phase, float* dest, int count) noexcept;

} // namespace kelm::platform
