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

/** The samples generateCosineTone writes, one at a time from sample 0 on, bit for bit the same
    and each for a constant amount of work, so that a caller can take a long tone a few samples
    at a time. The arguments are taken as they are (generateCosineTone checks them). */
class CosineToneCursor
{
public:
    CosineToneCursor() = default;
    CosineToneCursor (float magnitude, float frequency, float phase) noexcept;

    /** The next sample of the tone. */
    float next() noexcept;

private:
    void anchor() noexcept;

    double magnitude = 0.0;
    double phase = 0.0;
    double step = 0.0;
    double stepCos = 1.0;
    double stepSin = 0.0;
    double c = 0.0;
    double s = 0.0;
    int position = 0;
};

} // namespace kelm::platform
