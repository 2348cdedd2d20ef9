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

    const double step = twoPi * static_cast<double> (frequency);
    const double stepCos = std::cos (step);
    const double stepSin = std::sin (step);

    for (int start = 0; start < count; start += samplesPerAnchor)
    {
        const double anchorPhase = std::fmod (static_cast<double> (phase) + step * static_cast<double> (start), twoPi);
        double c = std::cos (anchorPhase);
        double s = std::sin (anchorPhase);
        const int end = std::min (count, start + samplesPerAnchor);
        for (int n = start; n < end; ++n)
        {
            dest[n] = static_cast<float> (static_cast<double> (magnitude) * c);
            const double nextC = c * stepCos - s * stepSin;
            s = c * stepSin + s * stepCos;
            c = nextC;
        }
    }
    return VectorStatus::ok;
}

} // namespace kelm::platform
