#include "engine/reverb/RandomReverb.h"

#include "engine/filters/FilterDesign.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <cmath>

// The tail's first five hops as impulse responses, for the early-reflection filter. The
// engine's background worker; allocates.

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;
} // namespace

int RandomReverb::getImpulseResponseLength()
{
    return hopSize + frameLength;
}

std::vector<Signal32> RandomReverb::buildImpulseResponse (const std::vector<Signal32>& noiseSignals)
{
    const int H = hopSize;
    const int L = frameLength;
    const double fs = sampleRate;
    const SpeakerConfiguration inputs = getInputConfiguration();
    const int nIn = inputs.getNumSpeakers();
    const int nOut = outputSpeakers.getNumSpeakers();

    const double roomScale = getRoomSizePercent() / 100.0 * 4.0 + 1.0;
    const double attackTime = getBloom() / 100.0 * bloomSecondsAtFullScale * getRoomSizePercent() / 100.0;
    const double bloomGain = 1.0 - decayGain (attackTime, H / fs);
    const int onsetEnd = getImpulseResponseLength();
    const double perSampleDecay = decayGain (static_cast<double> (getReverbTimeSeconds()), 1.0 / fs);
    const auto gains = outputSpeakers.getPanningGains (1.0f,
                                                      getFloatValue (P::reverbLeftRightPan),
                                                      getFloatValue (P::reverbBackFrontPan),
                                                      getFloatValue (P::reverbBottomTopPan),
                                                      getFloatValue (P::reverbLeftRightDivergence),
                                                      getFloatValue (P::reverbBackFrontDivergence),
                                                      getFloatValue (P::reverbBottomTopDivergence));
    const int fadeInLength = roundHalfToEven (H * roomScale / 5.0);

    std::vector<Signal32> responses;
    responses.reserve (noiseSignals.size());
    for (std::size_t i = 0; i < noiseSignals.size(); ++i)
    {
        const Signal32& source = noiseSignals[i];
        const int n = source.getNumSamples();
        Signal32 result (nIn, n, 0.0f);
        const int speaker = static_cast<int> (i);
        if (speaker >= nOut || ! outputSpeakers.getSpeakerDescription (speaker).isFullRange())
        {
            responses.push_back (std::move (result));
            continue;
        }

        const double amplitudeScale = gains[i] * 2.0 * std::sqrt (1.0 / (nIn * static_cast<double> (L))) * bloomGain;
        const auto& outPosition = outputSpeakers.getSpeakerDescription (speaker).getPosition();
        for (int k = 0; k < nIn && k < source.getNumChannels(); ++k)
        {
            const auto& inDescription = inputs.getSpeakerDescription (k);
            if (! inDescription.isFullRange())
                continue;

            const auto& inPosition = inDescription.getPosition();
            const double distance = std::sqrt (std::pow (outPosition.x - inPosition.x, 2.0)
                                               + std::pow (outPosition.y - inPosition.y, 2.0)
                                               + std::pow (outPosition.z - inPosition.z, 2.0));
            const int onset = std::max (0, roundHalfToEven ((distance * 0.015 * fs + 0.2 * L) * roomScale / 5.0));

            const float* noiseRow = source.getReadPointer (k);
            float* row = result.getWritePointer (k);
            double decay = 1.0; // the decay starts at the onset
            for (int j = onset; j < std::min (onsetEnd, n); ++j)
            {
                row[j] = static_cast<float> (amplitudeScale * decay * noiseRow[j]);
                decay *= perSampleDecay;
            }
            // The last two hops fall to zero.
            for (int j = L / 2; j < L; ++j)
            {
                const int at = j + onsetEnd - L;
                if (at < n)
                    row[at] *= static_cast<float> (hannWindowAt (platform::twoPi * j / L));
            }
            for (int j = onset; j < onset + fadeInLength && j < n; ++j)
                row[j] *= static_cast<float> (std::sqrt (hannWindowAt (platform::pi * (j - onset) / fadeInLength)));
        }
        responses.push_back (std::move (result));
    }
    return responses;
}

} // namespace kelm::audio
