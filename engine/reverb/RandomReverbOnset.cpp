#include "engine/reverb/RandomReverb.h"

#include "engine/filters/FilterDesign.h"
#include "engine/reverb/RoomFactor.h"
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

// "Room Size" 0 to 100 % stretches the onset 1 to 5 times; at 100 % it starts 15 ms per unit of
// distance between the speakers plus a fifth of a frame late, and fades in over a hop.
constexpr double largestRoomStretch = 5.0;
constexpr double onsetSecondsPerUnitDistance = 0.015;
constexpr double onsetFramesAtAnyDistance = 0.2;

/** What every path's onset shares. */
struct OnsetShape
{
    int frameLength;       // L
    int end;               // Z: the onset's length, where the late reverb's own output takes over
    int fadeInLength;      // V
    double roomStretch;    // R: 1 to 5
    double perSampleDecay; // q: the decay at "Reverb Time" over one sample
    double sampleRateHz;
};

double distanceBetween (const SpeakerDescription::Position& a, const SpeakerDescription::Position& b)
{
    return std::sqrt (std::pow (a.x - b.x, 2.0) + std::pow (a.y - b.y, 2.0) + std::pow (a.z - b.z, 2.0));
}

/** Noise times amplitude decaying at perSampleDecay from onset (where the decay starts) up to the
    onset's end, within the row's n samples; the rest of the row stays as it is (zero). */
void writeDecayingNoise (float* row, const float* noise, int n, int onset, double amplitude, const OnsetShape& shape)
{
    double decay = 1.0;
    for (int j = onset; j < std::min (shape.end, n); ++j)
    {
        row[j] = static_cast<float> (amplitude * decay * noise[j]);
        decay *= shape.perSampleDecay;
    }
}

/** The onset's last two hops fall to zero along the second half of a Hann window of a frame. */
void fadeOutLastTwoHops (float* row, int n, const OnsetShape& shape)
{
    const int L = shape.frameLength;
    for (int j = L / 2; j < L; ++j)
    {
        const int at = j + shape.end - L;
        if (at < n)
            row[at] *= static_cast<float> (hannWindowAt (platform::twoPi * j / L));
    }
}

/** The first fadeInLength samples from onset rise along the square root of a Hann window's
    first half. */
void fadeIn (float* row, int n, int onset, const OnsetShape& shape)
{
    const int length = shape.fadeInLength;
    for (int j = onset; j < onset + length && j < n; ++j)
        row[j] *= static_cast<float> (std::sqrt (hannWindowAt (platform::pi * (j - onset) / length)));
}

/** Samples from the start of the response to a path's onset, before rounding. */
double onsetPosition (double distance, const OnsetShape& shape)
{
    const double samples = distance * onsetSecondsPerUnitDistance * shape.sampleRateHz
                           + onsetFramesAtAnyDistance * shape.frameLength;
    return samples * shape.roomStretch / largestRoomStretch;
}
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

    const double roomStretch = roomFactor (static_cast<double> (getRoomSizePercent()));
    const double attackTime = bloomAttackSeconds<double> (getBloom(), getRoomSizePercent());
    const double bloomGain = 1.0 - decayGain (attackTime, H / fs);
    const OnsetShape shape { L,
                             getImpulseResponseLength(),
                             roundHalfToEven (H * roomStretch / largestRoomStretch),
                             roomStretch,
                             decayGain (static_cast<double> (getReverbTimeSeconds()), 1.0 / fs),
                             fs };
    const auto gains = outputSpeakers.getPanningGains (
        1.0f, getFloatValue (P::reverbLeftRightPan), getFloatValue (P::reverbBackFrontPan), getFloatValue (P::reverbBottomTopPan),
        getFloatValue (P::reverbLeftRightDivergence), getFloatValue (P::reverbBackFrontDivergence),
        getFloatValue (P::reverbBottomTopDivergence));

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
            responses.push_back (std::move (result)); // the LFE, or a speaker beyond the layout: silence
            continue;
        }

        // The level of the tail's noise frames (2 / sqrt (nIn L)), times the share of the input
        // that the envelope takes in its first hop at the bloom's attack.
        const double amplitude = gains[i] * 2.0 * std::sqrt (1.0 / (nIn * static_cast<double> (L))) * bloomGain;
        const auto& outPosition = outputSpeakers.getSpeakerDescription (speaker).getPosition();
        for (int k = 0; k < nIn && k < source.getNumChannels(); ++k)
        {
            const auto& inDescription = inputs.getSpeakerDescription (k);
            if (! inDescription.isFullRange())
                continue;

            const double distance = distanceBetween (outPosition, inDescription.getPosition());
            const int onset = std::max (0, roundHalfToEven (onsetPosition (distance, shape)));
            float* const row = result.getWritePointer (k);
            writeDecayingNoise (row, source.getReadPointer (k), n, onset, amplitude, shape);
            fadeOutLastTwoHops (row, n, shape);
            fadeIn (row, n, onset, shape);
        }
        responses.push_back (std::move (result));
    }
    return responses;
}

} // namespace kelm::audio
