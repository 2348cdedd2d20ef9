#include "engine/reverb/EarlyReflections.h"

#include "engine/dsp/ConvolutionWarmUp.h"
#include "engine/dsp/NoiseGenerator.h"
#include "engine/filters/FilterDesign.h"
#include "engine/reverb/BaseLateReverb.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace kelm::audio
{

namespace
{
using Reflection = EarlyReflections::Reflection;

// The fifteen patterns, in EarlyReflectionsType order: time (ms), level (dB), pan, spread.
constexpr Reflection room[] = { { 0, 18, 1, 1 }, { 3, 12, -0.9f, 1 }, { 6, 15, 0.9f, 1.5f }, { 9, 9, -0.9f, 1.5f }, { 12, 6, 0.9f, 2 }, { 15, 0, -0.9f, 2 }, { 18, 2, 0.9f, 2.5f }, { 21, -4, -0.9f, 2.5f }, { 24, 0, 0.9f, 2.5f }, { 27, -6, -0.9f, 2.5f } };
constexpr Reflection hallNear[] = { { 0, 0, 1, 1 }, { 3, 6, -0.8f, 1 }, { 6, 15, 0.9f, 2 }, { 9, 9, -0.9f, 2 }, { 12, 9, 0.9f, 2 }, { 15, 3, -0.9f, 2 }, { 18, 6, 0.9f, 2 }, { 21, 0, -0.9f, 2 }, { 24, 3, 0.9f, 2 }, { 27, -3, -0.9f, 2 } };
constexpr Reflection hallMiddle[] = { { 0, -6, 1, 1 }, { 3, -12, -0.8f, 1 }, { 6, 6, 0.9f, 1.5f }, { 9, 0, -0.8f, 1.5f }, { 12, 12, 0.9f, 2 }, { 15, 6, -0.9f, 2 }, { 18, 6, 0.9f, 2 }, { 21, 0, -0.9f, 2 }, { 24, 0, 0.9f, 2 }, { 27, -6, -0.9f, 2 } };
constexpr Reflection hallFar[] = { { 0, -9, 1, 1 }, { 3, -15, -0.8f, 1 }, { 6, -3, 0.9f, 1.5f }, { 9, -9, -0.8f, 1.5f }, { 12, 3, 0.9f, 2 }, { 15, -3, -0.9f, 2 }, { 18, 9, 0.9f, 2 }, { 21, 3, -0.9f, 2 }, { 24, 12, 0.9f, 2 }, { 27, 6, -0.9f, 2 }, { 30, 6, -0.9f, 2 }, { 33, 0, -0.9f, 2 } };
constexpr Reflection chamber[] = { { 0, 21, 1, 1 }, { 3, 15, -0.9f, 1 }, { 6, 18, 0.9f, 1.5f }, { 9, 12, -0.9f, 1.5f }, { 12, 6, 0.8f, 2 }, { 15, 0, -0.8f, 2 }, { 18, 0, 0.7f, 2 }, { 21, -6, -0.7f, 2 }, { 24, -3, 0.6f, 2 }, { 27, -9, -0.6f, 2 } };
constexpr Reflection monoPlate[] = { { 0, 18, 0, 2 }, { 3, 15, 0, 4 }, { 6, 3, 0, 8 }, { 9, 0, 0, 8 }, { 12, -6, 0, 8 }, { 15, -6, 0, 8 }, { 18, -6, 0, 8 }, { 21, -6, 0, 8 }, { 24, -6, 0, 8 }, { 27, -6, 0, 8 }, { 30, -6, 0, 8 } };
constexpr Reflection stereoPlate[] = { { 0, 18, 1, 2 }, { 3, 15, -1, 4 }, { 6, 3, 1, 8 }, { 9, 0, -1, 8 }, { 12, -6, 1, 8 }, { 15, -6, -1, 8 }, { 18, -6, 1, 8 }, { 21, -6, -1, 8 }, { 24, -6, 1, 8 }, { 27, -6, -1, 8 }, { 30, -6, 1, 8 } };
constexpr Reflection outdoor[] = { { 3, 15, 0.8f, 1 }, { 4.8f, 6, -0.9f, 1.2f }, { 7.1f, 4, 0.8f, 2 }, { 12.2f, 6, -0.8f, 2 }, { 17.7f, 13, 0.2f, 2.5f }, { 24, 3, -0.8f, 3 }, { 30, 5, -0.7f, 3 }, { 42, 8, 0.4f, 4 } };
constexpr Reflection digitalShort[] = { { 2.5f, -15, 1, 2.5f }, { 5, 3, 1, 2.5f }, { 7.5f, -18, -1, 2.5f }, { 10, 0, -1, 2.5f }, { 12.5f, -6, 1, 2.5f }, { 15, 12, 1, 2.5f }, { 17.5f, -15, -1, 2.5f }, { 20, 3, -1, 2.5f }, { 22.5f, -15, 1, 2.5f }, { 25, 3, 1, 2.5f }, { 27.5f, -18, -1, 2.5f }, { 30, 0, -1, 2.5f } };
constexpr Reflection digitalLong[] = { { 2.5f, -15, 1, 2.5f }, { 5, 3, 1, 2.5f }, { 7.5f, -18, -1, 2.5f }, { 10, 0, -1, 2.5f }, { 12.5f, -6, 1, 2.5f }, { 15, 12, 1, 2.5f }, { 17.5f, -9, -1, 2.5f }, { 20, 9, -1, 2.5f }, { 22.5f, -9, 1, 2.5f }, { 25, 9, 1, 2.5f }, { 27.5f, -12, -1, 2.5f }, { 30, 6, -1, 2.5f }, { 32.5f, -15, 1, 2.5f }, { 35, 3, 1, 2.5f }, { 37.5f, -15, -1, 2.5f }, { 40, 3, -1, 2.5f }, { 42.5f, -15, 1, 2.5f }, { 45, -3, 1, 2.5f }, { 47.5f, -12, -1, 2.5f }, { 50, -6, -1, 2.5f } };
constexpr Reflection tiled[] = { { 3, 12, 1, 2 }, { 6, 6, -1, 2.1f }, { 9, 8, 1, 2.2f }, { 12, 3, -1, 2.3f }, { 15, 6, 1, 2.4f }, { 18, 0, -1, 2.5f }, { 21, 3, 1, 2.6f }, { 24, -3, -1, 2.7f }, { 27, 0, 1, 2.8f }, { 30, -6, -1, 2.9f }, { 33, -3, 1, 3 }, { 36, -9, -1, 3.1f } };
constexpr Reflection wideShort[] = { { 3, 12, 1, 2 }, { 6, 6, -1, 2 }, { 9, 3, 1, 2 }, { 12, -3, -1, 2 }, { 15, -3, 1, 2 }, { 18, -9, -1, 2 } };
constexpr Reflection wideMedium[] = { { 3, 0, 1, 2 }, { 6, 0, -1, 2 }, { 9, 12, 1, 2 }, { 12, 0, -1, 2 }, { 15, -6, 1, 2 }, { 18, -6, -1, 2 } };
constexpr Reflection wideLong[] = { { 3, 0, 1, 2 }, { 6, 0, -1, 2 }, { 9, 9, 1, 2 }, { 12, 6, -1, 2 }, { 15, 2, 1, 2 }, { 18, 0, -1, 2 }, { 21, -4, 1, 2 }, { 24, -10, -1, 2 } };
constexpr Reflection reverse[] = { { 3, -12, 1, 2 }, { 6, -12, -1, 2 }, { 9, -6, 1, 2 }, { 12, -6, -1, 2 }, { 15, 0, 1, 2 }, { 18, 0, -1, 2 }, { 21, 6, 1, 2 }, { 24, 6, -1, 2 }, { 27, 12, 1, 2 }, { 30, 12, -1, 2 } };

template <std::size_t count>
constexpr EarlyReflections::Pattern makePattern (const Reflection (&reflections)[count], bool raisedCosine)
{
    return { reflections, static_cast<int> (count), raisedCosine };
}

constexpr std::array<EarlyReflections::Pattern, 15> patterns {
    makePattern (room, false),         makePattern (hallNear, false),     makePattern (hallMiddle, false),
    makePattern (hallFar, false),      makePattern (chamber, false),      makePattern (monoPlate, false),
    makePattern (stereoPlate, false),  makePattern (outdoor, false),      makePattern (digitalShort, false),
    makePattern (digitalLong, false),  makePattern (tiled, false),        makePattern (wideShort, true),
    makePattern (wideMedium, true),    makePattern (wideLong, true),      makePattern (reverse, true)
};

/** A speaker that plays only a band (the LFE) takes no part in the reflections. */
bool isFullRange (const SpeakerConfiguration& configuration, int index)
{
    return configuration.getSpeakerDescription (index).isFullRange();
}

/** The power of two nearest to fs / 25 samples (a tie takes the smaller one): long enough for the
    colouring filter to reach down to about 25 Hz. */
int colouringFilterLength (double sampleRateHz)
{
    const int target = std::max (1, static_cast<int> (sampleRateHz / 25.0));
    int upper = 1;
    while (upper < target)
        upper *= 2;
    const int lower = upper / 2;
    return (upper - target < target - lower || lower < 2) ? upper : lower;
}

/** Adds S x envelope x noise over one burst into row at [start, start + count), within the row. */
template <typename Envelope>
void addBurst (float* row, const float* noise, int rowLength, int start, int count, Envelope&& envelope)
{
    const int end = std::min (start + count, rowLength);
    for (int n = std::max (start, 0); n < end; ++n)
        row[n] += envelope (n - start) * noise[n];
}
} // namespace

//==============================================================================
EarlyReflections::Pattern EarlyReflections::getPattern (int type)
{
    if (type < 0 || type >= static_cast<int> (patterns.size()))
        return { nullptr, 0, false };
    return patterns[static_cast<std::size_t> (type)];
}

EarlyReflections::EarlyReflections()
    : parameters ([] {
          auto indices = EngineParameterTable::indexRange (EngineParameter::erPanFirst,
                                                            EngineParameter::erPanFirst + EngineParameter::panParameterCount - 1);
          indices.insert (indices.begin(), { EngineParameter::erBoost, EngineParameter::earlyReflectionsType,
                                             EngineParameter::reverbTime, EngineParameter::roomSize });
          return indices;
      }())
{
    parameters.get (EngineParameter::erBoost).setName ("EarlyReflectionsLevel");
    parameters.get (EngineParameter::reverbTime).setName ("ReverbTime");
    parameters.registerWith (*this);
    convolution.setDenserPartitioning();
}

EarlyReflections::~EarlyReflections() = default;

void EarlyReflections::setLateReverb (BaseLateReverb* newLateReverb) noexcept
{
    lateReverb = newLateReverb;
}

//==============================================================================
bool EarlyReflections::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    BaseAudioProcessor::prepare (input, output);

    if (input.getSampleRate() != output.getSampleRate() || input.getNumSpeakers() < 1
        || output.getNumSpeakers() < 1)
        return false;

    outputSpeakers = output;
    buildImpulseResponses();
    reset();
    for (int index = 0; index < EngineParameter::totalCount; ++index)
        if (parameters.contains (index))
            parameters.get (index).clearChanged();
    return true;
}

void EarlyReflections::setMaximumBlockSize (int samples)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    BaseAudioProcessor::setMaximumBlockSize (samples);
    if (samples > 0)
    {
        convolution.prepare (samples);
        silence.setSize (numOutputs, samples);
    }
}

void EarlyReflections::reset()
{
    convolution.reset();
}

Signal32 EarlyReflections::process (const Signal32& input, bool bypassed)
{
    // A block of another channel count than the build's (a layout change racing a rebuild) is
    // answered with silence rather than an exception on the audio thread.
    if (bypassed || length == 0 || input.getNumChannels() != convolution.getNumChannels())
    {
        silence.makeUnique();
        silence.setSize (numOutputs, input.getNumSamples());
        silence.clear();
        return silence;
    }
    return convolution.processSummed (input);
}

void EarlyReflections::primeHistory (const Signal32& input)
{
    convolution.primeHistory (input);
}

void EarlyReflections::warmUp (int blockSize, int primeLength)
{
    if (length == 0 || blockSize <= 0)
        return;

    warmUpConvolution (convolution, { convolution.getNumChannels(), blockSize, primeLength, true });
}

//==============================================================================
void EarlyReflections::buildImpulseResponses()
{
    const SpeakerConfiguration input = getInputConfiguration();
    const double fs = outputSpeakers.getSampleRate();
    const int nIn = input.getNumSpeakers();
    const int nOut = outputSpeakers.getNumSpeakers();

    const auto roomSize = parameters.getFloat (EngineParameter::roomSize).getTypedValue();
    const auto reverbTime = parameters.getFloat (EngineParameter::reverbTime).getTypedValue();
    const auto levelDb = parameters.getFloat (EngineParameter::erBoost).getTypedValue();
    const auto panValue = [this] (int offset) {
        return parameters.getFloat (EngineParameter::erPanFirst + offset).getTypedValue();
    };

    // The room stretches every reflection time by b and every burst by b squared.
    const float b = roomSize / 100.0f * 4.0f + 1.0f;
    const float c = 0.003f * b; // burst decay length in seconds per unit of spread
    const float d = c / 10.0f;  // burst attack length in seconds per unit of spread

    const Pattern pattern = getPattern (static_cast<int> (parameters.getEarlyReflectionsType().getTypedValue()));
    if (pattern.numReflections < 2)
        return;
    const Reflection* const reflectionsBegin = pattern.reflections;
    const Reflection* const reflectionsEnd = pattern.reflections + pattern.numReflections;

    // Front-to-back paths are delayed by a fraction of three times the second reflection's time.
    const float g = 3.0f * pattern.reflections[1].timeMs;
    const float t = std::max_element (reflectionsBegin, reflectionsEnd, [] (const Reflection& x, const Reflection& y) {
                        return x.timeMs < y.timeMs;
                    })->timeMs;

    // Long enough for the late reverb's onset and for the last sample of every burst.
    int irLength = lateReverb != nullptr ? std::max (0, lateReverb->getImpulseResponseLength()) : 0;
    for (auto r = reflectionsBegin; r != reflectionsEnd; ++r)
    {
        const float seconds = ((r->timeMs + g) / 1000.0f + (c + d) * r->spread) * b;
        irLength = std::max (irLength, static_cast<int> (static_cast<double> (seconds) * fs) + 1);
    }

    const std::vector<float> outputGains = outputSpeakers.getPanningGains (
        decibelsToGain (levelDb), panValue (EngineParameter::leftRightPanOffset),
        panValue (EngineParameter::backFrontPanOffset), panValue (EngineParameter::bottomTopPanOffset),
        panValue (EngineParameter::leftRightDivergenceOffset), panValue (EngineParameter::backFrontDivergenceOffset),
        panValue (EngineParameter::bottomTopDivergenceOffset));

    // Gaussian noise, one block per output speaker, coloured by the late reverb's equaliser. The
    // colouring filter is linear-phase and centred on half its length, so from an empty history
    // its first half-length of output would be almost silent and the first speaker would lose
    // its earliest reflections. One discarded block of noise fills the history first, so every
    // speaker starts from a full history.
    NoiseGenerator generator;
    generator.setGaussian (nIn, 1.0f, 0.0f, 0);
    std::vector<Signal32> noise;
    noise.reserve (static_cast<std::size_t> (nOut));
    if (lateReverb != nullptr)
    {
        const int filterLength = colouringFilterLength (fs);
        FirFilter colouring (lateReverb->getEqImpulseResponse (nIn, filterLength));
        colouring.process (generator.generate (filterLength));
        for (int i = 0; i < nOut; ++i)
            noise.push_back (colouring.processFirst (generator.generate (irLength)));
    }
    else
    {
        for (int i = 0; i < nOut; ++i)
            noise.push_back (generator.generate (irLength));
    }

    // The late reverb's contribution; where its result does not match the layouts (it was
    // prepared for others), only the matching part is taken.
    std::vector<Signal32> responses (static_cast<std::size_t> (nOut), Signal32 (nIn, irLength, 0.0f));
    if (lateReverb != nullptr)
    {
        const std::vector<Signal32> late = lateReverb->buildImpulseResponse (noise);
        for (std::size_t i = 0; i < std::min (late.size(), responses.size()); ++i)
        {
            const int channels = std::min (late[i].getNumChannels(), nIn);
            const int samples = std::min (late[i].getNumSamples(), irLength);
            for (int k = 0; k < channels; ++k)
                std::copy_n (late[i].getReadPointer (k), samples, responses[i].getWritePointer (k));
        }
    }

    const double decayPerMs = decayGain (static_cast<double> (reverbTime) * 1000.0, 1.0);
    for (int i = 0; i < nOut; ++i)
    {
        if (! isFullRange (outputSpeakers, i))
            continue;

        const float gain = outputGains[static_cast<std::size_t> (i)];
        // Decays at "ReverbTime"; the boost fades out so that the last reflection keeps its level.
        const double decay = decayPerMs * std::pow (1.0 / std::max (gain, 0.063f), 1.0 / (static_cast<double> (t) * b));
        const auto& outputPosition = outputSpeakers.getSpeakerDescription (i).getPosition();

        for (int k = 0; k < nIn; ++k)
        {
            if (! isFullRange (input, k))
                continue;

            const auto& inputPosition = input.getSpeakerDescription (k).getPosition();
            const float frontBack = std::abs (outputPosition.y - inputPosition.y);
            const float h = frontBack * 0.5f;
            const float extraDelayMs = h * g * b;
            const float frontBackGain = decibelsToGain (-6.0f * h);
            const float distance = std::max (frontBack, std::abs (outputPosition.x - inputPosition.x));

            float* row = responses[static_cast<std::size_t> (i)].getWritePointer (k);
            const float* noiseRow = noise[static_cast<std::size_t> (i)].getReadPointer (k);

            for (auto r = reflectionsBegin; r != reflectionsEnd; ++r)
            {
                const float panWeight = std::max (0.0f, (1.0f + (1.0f - distance) * r->pan) / static_cast<float> (nIn));
                const float amplitude = static_cast<float> (std::pow (decay, static_cast<double> (b * r->timeMs)))
                                        * 0.01f * decibelsToGain (r->levelDb) * frontBackGain * gain
                                        * std::sqrt (panWeight) * 0.5f;
                const int start = static_cast<int> (static_cast<double> ((b * r->timeMs + extraDelayMs) * 0.001f) * fs);
                const double burstLength = static_cast<double> (c * r->spread) * fs;
                const int q = static_cast<int> (burstLength);

                if (pattern.raisedCosineWindow)
                {
                    if (q >= 1)
                    {
                        const double omega = platform::twoPi / q;
                        addBurst (row, noiseRow, irLength, start, q, [=] (int j) {
                            return static_cast<float> (hannWindowAt (omega * j)) * amplitude;
                        });
                    }
                    continue;
                }

                // A rise by 24 dB over the attack, then a fall by 24 dB over the decay.
                const int attack = static_cast<int> (static_cast<double> (r->spread * d) * fs);
                if (attack >= 1)
                {
                    const float step = std::pow (10.0f, 1.2f / static_cast<float> (attack));
                    float x = decibelsToGain (-24.0f) * amplitude;
                    addBurst (row, noiseRow, irLength, start, attack, [&] (int) {
                        const float current = x;
                        x *= step;
                        return current;
                    });
                }
                if (q >= 1)
                {
                    const float step = std::pow (10.0f, -1.2f / static_cast<float> (q));
                    float y = amplitude;
                    addBurst (row, noiseRow, irLength, start + attack, q, [&] (int) {
                        const float current = y;
                        y *= step;
                        return current;
                    });
                }
            }
        }
    }

    convolution.setImpulseResponses (responses);
    impulseResponses = std::move (responses);
    length = irLength;
    numOutputs = nOut;
    if (getMaximumBlockSize() > 0)
        setMaximumBlockSize (getMaximumBlockSize());
}

} // namespace kelm::audio
