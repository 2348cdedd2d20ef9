/*
 * Fills blocks of a slowly varying control signal, one row per channel, from filtered noise or a
 * periodic wave. A set-up call stores the settings and, for noise, also restarts the generator and
 * redesigns the low pass. generate then picks a routine by waveform to fill the rows and ends with
 * a shared clip and offset. Between blocks the periodic routines carry on through the common
 * phase, while noise carries on through the unused rest of its chunk and the filter. The format
 * must be set before a noise set-up, which derives the deviation, buffers and low pass from it.
 */
#include "engine/dsp/ModulationSource.h"

#include "engine/filters/FilterDesign.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/maths/MathConstants.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorThreshold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm::audio
{
namespace
{
using platform::pi;
using platform::twoPi;

/** The noise low pass: a Butterworth corner. */
constexpr double noiseFilterQ = 0.7071067811865;

/** White noise band-limited to f keeps about 2 f / sampleRate of its power; this deviation
    before the low pass leaves about 0.1 of the amplitude after it. */
constexpr double filteredNoiseDeviation = 0.1;

/** x by whole turns into [0, 2 pi), as float. */
float wrapToTurn (double x)
{
    double wrapped = std::fmod (x, twoPi);
    // fmod keeps the sign of x, so -pi / 2 comes out negative and needs one turn more to become 3
    // pi / 2.
    if (wrapped < 0.0)
        wrapped += twoPi;
    const auto result = static_cast<float> (wrapped);
    // A double just below 2 pi can round up to the float 2 pi; returning 0 then keeps the upper
    // end of the range open.
    return result < static_cast<float> (twoPi) ? result : 0.0f;
}

/** phase x 2^32, truncated, taken modulo 2^32: a phase in [0, 1) picks any 32-bit seed. */
unsigned int seedFromPhase (float phase)
{
    // A negative phase gives seed 0. A phase of 1.25 scales to 5368709120, and the mask below
    // leaves 1073741824, the seed of phase 0.25.
    const double scaled = std::max (static_cast<double> (phase), 0.0) * 4294967296.0;
    // The cap lies under 2^64, because converting a larger double to a 64-bit integer is
    // undefined.
    return static_cast<unsigned int> (static_cast<std::uint64_t> (std::min (scaled, 1.8e19)) & 0xFFFFFFFFu);
}
} // namespace

void ModulationSource::setFormat (int newNumChannels, double newSampleRate)
{
    numChannels = std::max (newNumChannels, 0);
    sampleRate = newSampleRate;
}

void ModulationSource::reserve (int maximumBlockSize)
{
    noiseWork.setSize (numChannels, std::max (maximumBlockSize, 0));
}

void ModulationSource::setFilteredNoise (float newOffset, float frequencyHz, float newAmplitude, float newPhase, float newSpread)
{
    // The generator first: a frequency of 0 gives no finite deviation and throws before any
    // value of this source changes.
    const auto deviation = static_cast<float> (std::sqrt (sampleRate / (2.0 * frequencyHz)) * filteredNoiseDeviation);
    // At 48000 Hz and a frequency of 1 the deviation is sqrt(24000) x 0.1, about 15.5.
    noise.setGaussian (numChannels, deviation, newSpread, seedFromPhase (newPhase));
    noiseChunk.setSize (numChannels, noiseChunkLength);
    // Marking the chunk as used up makes the next generateNoise draw from the restarted generator
    // instead of playing samples left from the previous set-up.
    noiseChunkUsed = noiseChunkLength;
    designLowPass (frequencyHz, sampleRate, noiseFilterQ, noiseLowPass);
    filter.setFilter (numChannels, noiseLowPass);

    storeSettings (filteredNoise, newOffset, frequencyHz, newAmplitude, newPhase, newSpread);
}

void ModulationSource::setWaveform (int newWaveform, float newOffset, float frequencyHz, float newAmplitude, float newPhase,
                                    float newSpread)
{
    // Storing the values alone would leave the generator and the low pass at their previous
    // settings.
    if (newWaveform == filteredNoise)
    {
        setFilteredNoise (newOffset, frequencyHz, newAmplitude, newPhase, newSpread);
        return;
    }
    storeSettings (newWaveform, newOffset, frequencyHz, newAmplitude, newPhase, newSpread);
}

void ModulationSource::storeSettings (int newWaveform, float newOffset, float frequencyHz, float newAmplitude, float newPhase,
                                      float newSpread)
{
    waveform = newWaveform;
    offset = newOffset;
    frequency = frequencyHz;
    amplitude = newAmplitude;
    phase = newPhase;
    spread = newSpread;
}

//==============================================================================
Signal32 ModulationSource::generate (int numSamples)
{
    Signal32 output;
    generate (numSamples, output);
    return output;
}

void ModulationSource::generate (int numSamples, Signal32& output)
{
    numSamples = std::max (numSamples, 0);
    // Sized before the early return, so that an empty request still gives output the right shape.
    output.setSize (numChannels, numSamples);
    if (numSamples == 0 || numChannels == 0)
        return;

    switch (waveform)
    {
        case sine: generateSine (output, numSamples); break;
        case filteredNoise: generateNoise (output, numSamples); break;
        case square: generateStepped (output, numSamples, false); break;
        case triangle: generateStepped (output, numSamples, true); break;
        default:
            // The buffer may be a reused one, so silence has to be written out.
            for (int channel = 0; channel < numChannels; ++channel)
                zeroFloats (output.getWritePointer (channel), numSamples);
            break;
    }
    clipAndOffset (output, numSamples);
}

float ModulationSource::getChannelPhase (int channel) const
{
    // With 4 channels and phase 0, spread 0 gives 0, pi / 2, pi and 3 pi / 2; spread 0.5 halves
    // these distances. The division relies on generate having returned early when there are no
    // channels.
    return wrapToTurn (channel * twoPi * (1.0 - spread) / numChannels + phase);
}

void ModulationSource::generateSine (Signal32& output, int numSamples)
{
    const auto cyclesPerSample = static_cast<float> (frequency / sampleRate);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = output.getWritePointer (channel);
        if (amplitude == 0.0f)
            zeroFloats (row, numSamples);
        else
            generateTone (amplitude, cyclesPerSample, getChannelPhase (channel), row, numSamples);
    }
    // Advanced once, after the loop, because every channel's start is computed from the same
    // phase. It also moves on at amplitude 0.
    phase = wrapToTurn (numSamples * static_cast<double> (frequency) * twoPi / sampleRate + phase);
}

void ModulationSource::generateNoise (Signal32& output, int numSamples)
{
    // amplitude x noise, through the low pass in double, back to float. The generator draws
    // chunks of a fixed length, channel after channel, so that which draw lands in which
    // channel does not depend on how the stream is cut into blocks.
    for (int done = 0; done < numSamples;)
    {
        if (noiseChunkUsed == noiseChunkLength)
        {
            noise.fill (noiseChunk);
            noiseChunkUsed = 0;
        }
        // After a set-up, a block of 100 takes 64 samples and then 36 of a second chunk; the
        // remaining 28 open the next block.
        const int count = std::min (noiseChunkLength - noiseChunkUsed, numSamples - done);
        for (int channel = 0; channel < numChannels; ++channel)
            copyFloats (noiseChunk.getReadPointer (channel) + noiseChunkUsed, output.getWritePointer (channel) + done, count);
        noiseChunkUsed += count;
        done += count;
    }
    noiseWork.setSize (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = output.getWritePointer (channel);
        checkVectorStatus (platform::multiplyByConstant (row, amplitude, row, numSamples));
        checkVectorStatus (platform::convert (row, noiseWork.getWritePointer (channel), numSamples));
    }
    filter.process (noiseWork, noiseWork);
    for (int channel = 0; channel < numChannels; ++channel)
        checkVectorStatus (platform::convert (noiseWork.getReadPointer (channel), output.getWritePointer (channel), numSamples));
}

void ModulationSource::generateStepped (Signal32& output, int numSamples, bool triangle)
{
    // The increment is rounded to float once, and the phase update at the end uses the same
    // rounded value, so the next block starts close to where the samples stopped.
    const auto step = static_cast<float> (frequency * twoPi / sampleRate);
    const auto fullTurn = static_cast<float> (twoPi);
    const auto halfTurn = static_cast<float> (pi);
    const auto quarterTurn = static_cast<float> (pi / 2.0);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = output.getWritePointer (channel);
        float channelPhase = getChannelPhase (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const bool firstHalf = channelPhase < halfTurn;
            // In quarter turns, the triangle passes phase 0 at -1, pi / 2 at 0, pi at +1 and 3 pi
            // / 2 at 3 - 3 = 0.
            if (triangle)
                row[i] = (firstHalf ? channelPhase / quarterTurn - 1.0f : 3.0f - channelPhase / quarterTurn) * amplitude;
            else
                row[i] = firstHalf ? amplitude : -amplitude;
            channelPhase = std::fmod (channelPhase + step, fullTurn);
        }
    }
    phase = wrapToTurn (numSamples * static_cast<double> (step) + phase);
}

void ModulationSource::clipAndOffset (Signal32& output, int numSamples) const
{
    // A negative amplitude turns the wave upside down; the absolute value keeps the lower limit
    // below the upper one.
    const float level = std::abs (amplitude);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = output.getWritePointer (channel);
        // Clipping comes before the offset, so the limits move with it: amplitude 1 and offset 1
        // give a range of 0 to 2.
        checkVectorStatus (platform::thresholdLessGreater (row, row, numSamples, -level, -level, level, level));
        if (offset != 0.0f)
            for (int i = 0; i < numSamples; ++i)
                row[i] += offset;
    }
}

} // namespace kelm::audio
