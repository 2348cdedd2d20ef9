#include "engine/reverb/EarlyReflections.h"

#include "engine/dsp/NoiseGenerator.h"
#include "engine/filters/FilterDesign.h"
#include "engine/reverb/BaseLateReverb.h"
#include "engine/reverb/RoomFactor.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <cmath>

// Building the impulse responses: each reflection of the pattern becomes a burst of coloured
// noise on every path from an input speaker to an output speaker, laid over the late reverb's
// onset. Runs off the audio thread and allocates.

namespace kelm::audio
{
namespace
{
using Reflection = EarlyReflections::Reflection;
using Pattern = EarlyReflections::Pattern;

// A burst falls over this long per unit of spread at the smallest room, and rises over a tenth
// of it.
constexpr float burstDecaySecondsPerSpread = 0.003f;
constexpr float burstAttackPerDecay = 10.0f;
// Bursts rise by this much over the attack and fall by as much over the decay.
constexpr float rampRangeDb = 24.0f;
constexpr float rampRangePowerOfTen = rampRangeDb / 20.0f;
// A path from front to back arrives later by this many times the second reflection's time (at
// the smallest room) and is this much quieter.
constexpr float frontBackDelayPerSecondReflectionTime = 3.0f;
constexpr float frontBackAttenuationDb = -6.0f;
// The pattern levels are relative to -40 dB.
constexpr float reflectionScale = 0.01f;
// With it a path at the pan's full weight gets sqrt (2 / nIn) x 0.5 = 1 / sqrt (2 nIn).
constexpr float panLawScale = 0.5f;
// Output gains below this (about -24 dB) fade the reflections as if they were this loud.
constexpr float quietestFadeGain = 0.063f;
// The colouring filter is long enough to reach down to about this frequency.
constexpr double colouringFilterLowestHz = 25.0;

constexpr float millisecondsPerSecond = 1000.0f;
constexpr float secondsPerMillisecond = 0.001f;

/** A pattern placed in a room of the set size: what every path and burst of one build reads. */
struct PlacedPattern
{
    Pattern pattern;
    float stretch;                // b: the room factor, 1 to 5, stretches every reflection time
    float decaySecondsPerSpread;  // c: a burst's fall per unit of spread
    float attackSecondsPerSpread; // d: a burst's rise per unit of spread
    float frontBackDelayMs;       // g: a front-to-back path's extra delay, before the room stretch
    float latestReflectionMs;     // t: the time of the pattern's last reflection
};

PlacedPattern placeInRoom (const Pattern& pattern, float roomSizePercent)
{
    const float stretch = roomFactor (roomSizePercent);
    const float decaySeconds = burstDecaySecondsPerSpread * stretch;
    const Reflection* const end = pattern.reflections + pattern.numReflections;
    const float latestMs = std::max_element (pattern.reflections, end,
                                             [] (const Reflection& x, const Reflection& y) { return x.timeMs < y.timeMs; })
                               ->timeMs;
    return { pattern,
             stretch,
             decaySeconds,
             decaySeconds / burstAttackPerDecay,
             frontBackDelayPerSecondReflectionTime * pattern.reflections[1].timeMs,
             latestMs };
}

/** Samples up to the last sample of the latest-ending burst, front-to-back delay included. */
int burstsLength (const PlacedPattern& placed, double sampleRateHz)
{
    int samples = 0;
    const Reflection* const end = placed.pattern.reflections + placed.pattern.numReflections;
    for (auto r = placed.pattern.reflections; r != end; ++r)
    {
        const float burstSeconds = placed.decaySecondsPerSpread + placed.attackSecondsPerSpread;
        const float seconds = ((r->timeMs + placed.frontBackDelayMs) / millisecondsPerSecond + burstSeconds * r->spread)
                              * placed.stretch;
        samples = std::max (samples, static_cast<int> (static_cast<double> (seconds) * sampleRateHz) + 1);
    }
    return samples;
}

/** A speaker that plays only a band (the LFE) takes no part in the reflections. */
bool isFullRange (const SpeakerConfiguration& configuration, int index)
{
    return configuration.getSpeakerDescription (index).isFullRange();
}

/** Gaussian noise, one nIn x length block per output speaker, coloured by the late reverb's
    equaliser (white without a late reverb). The same noise on every build of the same sizes. */
std::vector<Signal32> makeColouredNoise (BaseLateReverb* lateReverb, int numInputs, int numOutputs, int length, double sampleRateHz)
{
    NoiseGenerator generator;
    generator.setGaussian (numInputs, 1.0f, 0.0f, 0);
    std::vector<Signal32> noise;
    noise.reserve (static_cast<std::size_t> (numOutputs));
    if (lateReverb == nullptr)
    {
        for (int i = 0; i < numOutputs; ++i)
            noise.push_back (generator.generate (length));
        return noise;
    }

    // The colouring filter is linear-phase and centred on half its length, so from an empty
    // history its first half-length of output would be almost silent and the first speaker
    // would lose its earliest reflections. One discarded block of noise fills the history
    // first, so every speaker starts from a full history.
    const int filterLength = nearestPowerOfTwo (std::max (1, static_cast<int> (sampleRateHz / colouringFilterLowestHz)));
    FirFilter colouring (lateReverb->getEqImpulseResponse (numInputs, filterLength));
    colouring.process (generator.generate (filterLength));
    for (int i = 0; i < numOutputs; ++i)
        noise.push_back (colouring.processFirst (generator.generate (length)));
    return noise;
}

/** nOut responses of nIn x length holding the late reverb's contribution (silence without one).
    Where its result does not match the layouts (it was prepared for others), only the matching
    part is taken. */
std::vector<Signal32> takeLateReverbOnset (BaseLateReverb* lateReverb, const std::vector<Signal32>& noise, int numInputs,
                                           int numOutputs, int length)
{
    std::vector<Signal32> responses (static_cast<std::size_t> (numOutputs), Signal32 (numInputs, length, 0.0f));
    if (lateReverb == nullptr)
        return responses;

    const std::vector<Signal32> late = lateReverb->buildImpulseResponse (noise);
    for (std::size_t i = 0; i < std::min (late.size(), responses.size()); ++i)
    {
        const int channels = std::min (late[i].getNumChannels(), numInputs);
        const int samples = std::min (late[i].getNumSamples(), length);
        for (int k = 0; k < channels; ++k)
            std::copy_n (late[i].getReadPointer (k), samples, responses[i].getWritePointer (k));
    }
    return responses;
}

/** One input speaker to one output speaker. */
struct ReflectionPath
{
    float extraDelayMs;  // e: a path towards the back (or front) arrives later
    float frontBackGain; // A: and quieter
    float distance;      // D: 0 at the same position, 1 centre to side, 2 opposite sides
};

ReflectionPath makePath (const PlacedPattern& placed, const SpeakerDescription::Position& input,
                         const SpeakerDescription::Position& output)
{
    const float frontBack = std::abs (output.y - input.y);
    const float frontBackFraction = frontBack * 0.5f; // h: 1 from front to back
    return { frontBackFraction * placed.frontBackDelayMs * placed.stretch,
             decibelsToGain (frontBackAttenuationDb * frontBackFraction), std::max (frontBack, std::abs (output.x - input.x)) };
}

/** One reflection on one path: where it starts, how loud it is and how long it rises and falls. */
struct Burst
{
    float amplitude;   // S
    int start;         // R
    int attackSamples; // V, exponential bursts only
    int decaySamples;  // q; the whole burst for a raised-cosine one
};

/** decayPerMs is the output speaker's per-millisecond decay, outputGain its panned gain. */
Burst placeBurst (const Reflection& r, const PlacedPattern& placed, const ReflectionPath& path, double decayPerMs,
                  float outputGain, int numInputs, double sampleRateHz)
{
    const float panWeight = std::max (0.0f, (1.0f + (1.0f - path.distance) * r.pan) / static_cast<float> (numInputs));
    const float amplitude = static_cast<float> (std::pow (decayPerMs, static_cast<double> (placed.stretch * r.timeMs)))
                            * reflectionScale * decibelsToGain (r.levelDb) * path.frontBackGain * outputGain
                            * std::sqrt (panWeight) * panLawScale;
    const float startSeconds = (placed.stretch * r.timeMs + path.extraDelayMs) * secondsPerMillisecond;
    return { amplitude, static_cast<int> (static_cast<double> (startSeconds) * sampleRateHz),
             static_cast<int> (static_cast<double> (r.spread * placed.attackSecondsPerSpread) * sampleRateHz),
             static_cast<int> (static_cast<double> (placed.decaySecondsPerSpread * r.spread) * sampleRateHz) };
}

/** Adds envelope (j) x noise over count samples from start into row, within rowLength. */
template <typename Envelope>
void addEnvelopedNoise (float* row, const float* noise, int rowLength, int start, int count, Envelope&& envelope)
{
    const int end = std::min (start + count, rowLength);
    for (int n = std::max (start, 0); n < end; ++n)
        row[n] += envelope (n - start) * noise[n];
}

/** An exponential ramp from firstGain, multiplied by 10^(powerOfTen / count) each sample. The
    step stays a power of ten of powerOfTen / count: going through decibels would round it
    differently. */
void addRamp (float* row, const float* noise, int rowLength, int start, int count, float firstGain, float powerOfTen)
{
    const float step = std::pow (10.0f, powerOfTen / static_cast<float> (count));
    float gain = firstGain;
    addEnvelopedNoise (row, noise, rowLength, start, count,
                       [&] (int)
                       {
                           const float current = gain;
                           gain *= step;
                           return current;
                       });
}

/** A rise by rampRangeDb over the attack, then a fall by rampRangeDb over the decay. */
void addExponentialBurst (float* row, const float* noise, int rowLength, const Burst& burst)
{
    if (burst.attackSamples >= 1)
        addRamp (row, noise, rowLength, burst.start, burst.attackSamples, decibelsToGain (-rampRangeDb) * burst.amplitude,
                 rampRangePowerOfTen);
    if (burst.decaySamples >= 1)
        addRamp (row, noise, rowLength, burst.start + burst.attackSamples, burst.decaySamples, burst.amplitude,
                 -rampRangePowerOfTen);
}

/** A Hann window over the decay samples. */
void addRaisedCosineBurst (float* row, const float* noise, int rowLength, const Burst& burst)
{
    if (burst.decaySamples < 1)
        return;
    const double omega = platform::twoPi / burst.decaySamples;
    const float amplitude = burst.amplitude;
    addEnvelopedNoise (row, noise, rowLength, burst.start, burst.decaySamples,
                       [=] (int j) { return static_cast<float> (hannWindowAt (omega * j)) * amplitude; });
}

/** Adds every reflection of every full-range path into responses (one per output speaker, one
    row per input speaker), from the matching rows of noise. reverbDecayPerMs is the decay at
    "ReverbTime" over one millisecond. */
void addReflections (std::vector<Signal32>& responses, const std::vector<Signal32>& noise, const PlacedPattern& placed,
                     const SpeakerConfiguration& input, const SpeakerConfiguration& output, const std::vector<float>& outputGains,
                     double reverbDecayPerMs)
{
    const int nIn = input.getNumSpeakers();
    const double fs = output.getSampleRate();
    const Reflection* const reflectionsEnd = placed.pattern.reflections + placed.pattern.numReflections;
    const auto addBurst = placed.pattern.raisedCosineWindow ? addRaisedCosineBurst : addExponentialBurst;

    for (int i = 0; i < output.getNumSpeakers(); ++i)
    {
        if (! isFullRange (output, i))
            continue;

        const auto index = static_cast<std::size_t> (i);
        const float gain = outputGains[index];
        // A boost fades out over the pattern, so that the latest reflection keeps about its
        // unboosted level.
        const double fade = std::pow (1.0 / std::max (gain, quietestFadeGain),
                                      1.0 / (static_cast<double> (placed.latestReflectionMs) * placed.stretch));
        const double decayPerMs = reverbDecayPerMs * fade;
        const auto& outputPosition = output.getSpeakerDescription (i).getPosition();
        const int rowLength = responses[index].getNumSamples();

        for (int k = 0; k < nIn; ++k)
        {
            if (! isFullRange (input, k))
                continue;

            const ReflectionPath path = makePath (placed, input.getSpeakerDescription (k).getPosition(), outputPosition);
            float* const row = responses[index].getWritePointer (k);
            const float* const noiseRow = noise[index].getReadPointer (k);
            for (auto r = placed.pattern.reflections; r != reflectionsEnd; ++r)
                addBurst (row, noiseRow, rowLength, placeBurst (*r, placed, path, decayPerMs, gain, nIn, fs));
        }
    }
}
} // namespace

//==============================================================================
void EarlyReflections::buildImpulseResponses()
{
    const SpeakerConfiguration input = getInputConfiguration();
    const double fs = outputSpeakers.getSampleRate();
    const int nIn = input.getNumSpeakers();
    const int nOut = outputSpeakers.getNumSpeakers();

    const Pattern pattern = getPattern (static_cast<int> (parameters.getEarlyReflectionsType().getTypedValue()));
    if (pattern.numReflections < 2)
        return;
    const PlacedPattern placed = placeInRoom (pattern, parameters.getFloat (EngineParameter::roomSize).getTypedValue());

    // Long enough for the late reverb's onset and for the last sample of every burst.
    const int lateOnsetLength = lateReverb != nullptr ? std::max (0, lateReverb->getImpulseResponseLength()) : 0;
    const int irLength = std::max (lateOnsetLength, burstsLength (placed, fs));

    const std::vector<float> outputGains = getOutputGains();
    const std::vector<Signal32> noise = makeColouredNoise (lateReverb, nIn, nOut, irLength, fs);
    std::vector<Signal32> responses = takeLateReverbOnset (lateReverb, noise, nIn, nOut, irLength);

    const double reverbTimeMs = static_cast<double> (parameters.getFloat (EngineParameter::reverbTime).getTypedValue()) * 1000.0;
    addReflections (responses, noise, placed, input, outputSpeakers, outputGains, decayGain (reverbTimeMs, 1.0));

    convolution.setImpulseResponses (responses);
    impulseResponses = std::move (responses);
    length = irLength;
    numOutputs = nOut;
    if (getMaximumBlockSize() > 0)
        setMaximumBlockSize (getMaximumBlockSize());
}

std::vector<float> EarlyReflections::getOutputGains() const
{
    const auto panValue = [this] (int offset)
    { return parameters.getFloat (EngineParameter::erPanFirst + offset).getTypedValue(); };
    const float levelDb = parameters.getFloat (EngineParameter::erBoost).getTypedValue();
    return outputSpeakers.getPanningGains (
        decibelsToGain (levelDb), panValue (EngineParameter::leftRightPanOffset), panValue (EngineParameter::backFrontPanOffset),
        panValue (EngineParameter::bottomTopPanOffset), panValue (EngineParameter::leftRightDivergenceOffset),
        panValue (EngineParameter::backFrontDivergenceOffset), panValue (EngineParameter::bottomTopDivergenceOffset));
}

} // namespace kelm::audio
