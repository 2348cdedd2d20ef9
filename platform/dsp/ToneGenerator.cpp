#include "platform/dsp/ToneGenerator.h"

#include "platform/maths/MathConstants.h"
#include "platform/vector/VectorArguments.h"

#include <algorithm>
#include <cmath>

namespace kelm::platform
{
namespace
{
// The tone rotates a phasor by one step per sample; the rotation's rounding error grows with
// every step, so the phasor is recomputed from the exact phase at the start of each stretch.
constexpr int samplesPerAnchor = 256;
} // namespace

VectorStatus generateCosineTone (float magnitude, float frequency, float phase, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, dest); status != VectorStatus::ok)
        return status;
    if (! (magnitude > 0.0f))
        return VectorStatus::toneMagnitudeError;
    if (! (frequency >= 0.0f && frequency < 0.5f))
        return VectorStatus::toneFrequencyError;
    if (! (phase >= 0.0f && phase <= static_cast<float> (twoPi)))
        return VectorStatus::tonePhaseError;

    CosineToneCursor tone (magnitude, frequency, phase);
    for (int n = 0; n < count; ++n)
        dest[n] = tone.next();
    return VectorStatus::ok;
}

CosineToneCursor::CosineToneCursor (float magnitudeToUse, float frequency, float phaseToUse) noexcept
    : magnitude (static_cast<double> (magnitudeToUse)),
      phase (static_cast<double> (phaseToUse)),
      step (twoPi * static_cast<double> (frequency)),
      stepCos (std::cos (step)),
      stepSin (std::sin (step))
{
}

void CosineToneCursor::anchor() noexcept
{
    const double anchorPhase = std::fmod (phase + step * static_cast<double> (position), twoPi);
    c = std::cos (anchorPhase);
    s = std::sin (anchorPhase);
}

float CosineToneCursor::next() noexcept
{
    if (position % samplesPerAnchor == 0)
        anchor();
    const auto value = static_cast<float> (magnitude * c);
    const double nextC = c * stepCos - s * stepSin;
    s = c * stepSin + s * stepCos;
    c = nextC;
    ++position;
    return value;
}

} // namespace kelm::platform
