#include "engine/reverb/ModulatedDelay.h"

#include "engine/filters/FilterDesign.h"
#include "framework/signal/VectorOps.h"
#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::audio
{
namespace
{
/** 100 % depth at 1 Hz wanders 3 ms either way; a faster rate wanders proportionally less. */
constexpr float excursionMsAtOneHz = 3.0f;

/** The noise bandwidth before the first set-up, when the amplitude is 0 anyway. */
constexpr float idleRateHz = 1.0f;
} // namespace

ModulatedDelay::ModulatedDelay() = default;

Signal32 ModulatedDelay::makeInterpolationKernel()
{
    constexpr int centre = kernelLength / 2;
    Signal32 kernel (1, kernelLength);
    float* const taps = kernel.getWritePointer (0);
    for (int i = 0; i < kernelLength; ++i)
    {
        // Half-band: the sinc's zeros fall on every other oversampled sample.
        const auto x = static_cast<float> ((centre - i) * 0.5 * platform::pi);
        // A periodic Hann window of kernelLength + 1 points without its zero end points.
        const double window = hannWindowAt (platform::twoPi * (i + 1) / (kernelLength + 1));
        taps[i] = i == centre ? 1.0f : static_cast<float> (window * std::sin (x) / x);
    }
    return kernel;
}

//==============================================================================
float ModulatedDelay::excursionSecondsFor (float rateHz, float depthPercent)
{
    return std::max (depthPercent, 0.0f) / 100.0f * (excursionMsAtOneHz / rateHz) / 1000.0f;
}

int ModulatedDelay::bufferLengthFor (float excursionSeconds, double sampleRate)
{
    return static_cast<int> (std::ceil (2.0 * excursionSeconds * oversampling * sampleRate)) + kernelLength;
}

void ModulatedDelay::prepare (int newNumChannels, double newSampleRate, int maximumBlockSize, float longestExcursionSeconds)
{
    numChannels = std::max (newNumChannels, 0);
    sampleRate = newSampleRate;
    source.setFormat (numChannels, sampleRate);
    currentDelays.assign (static_cast<std::size_t> (numChannels), 0.0f);
    buffer = Signal32();
    buffered = 0;
    const Signal32 kernel = makeInterpolationKernel();
    std::copy_n (kernel.getReadPointer (0), kernelLength, interpolationKernel.begin());
    upsampled = Signal32 (numChannels, kernelLength - 1 + oversampling * std::max (maximumBlockSize, 0), 0.0f);
    // The source and the lengths follow the new format at once, so a block before the next
    // set-up still finds a modulation row per channel.
    updateModulation();

    if (maximumBlockSize > 0)
    {
        // Room for the longest excursion a set-up will ask for, so that set-ups never grow it.
        const int longestBuffer = bufferLengthFor (std::max (longestExcursionSeconds, excursionSeconds), sampleRate);
        reserveBuffer (std::max (bufferLength, longestBuffer) + oversampling * maximumBlockSize);
        modulation.setSize (numChannels, maximumBlockSize);
        source.reserve (maximumBlockSize);
        output.setSize (numChannels, maximumBlockSize);
    }
}

void ModulatedDelay::setModulation (float newRateHz, float depthPercent)
{
    if (! (newRateHz > 0.0f) || ! std::isfinite (newRateHz))
        throw std::invalid_argument ("the modulation rate must be above 0 Hz");

    // The set-up it already has: the delay wanders on where it is. Restarting it would make the
    // delay jump, and at a moment that depends on where the host's blocks begin.
    const float newExcursionSeconds = excursionSecondsFor (newRateHz, depthPercent);
    if (mode == modeNoise && newRateHz == rateHz && newExcursionSeconds == excursionSeconds)
        return;

    // While the depth is 0 the engine bypasses the stage, so whatever the buffer and the
    // interpolation still hold is input from before the bypass: played now it would be a click.
    const bool wasBypassed = ! (excursionSeconds > 0.0f);
    excursionSeconds = newExcursionSeconds;
    if (wasBypassed && excursionSeconds > 0.0f)
        clearHistory();
    mode = modeNoise;
    baseDelaySeconds = 0.0f;
    rateHz = newRateHz;
    updateModulation();
}

void ModulatedDelay::updateModulation()
{
    const double oversampledRate = oversampling * sampleRate;
    bufferLength = mode == modeNone ? 0 : bufferLengthFor (excursionSeconds, sampleRate);
    excursion = static_cast<float> (excursionSeconds * oversampledRate);
    std::fill (currentDelays.begin(), currentDelays.end(), excursion);
    reserveBuffer (bufferLength + std::max (upsampled.getNumSamples() - (kernelLength - 1), 0));
    restartSource();
}

void ModulatedDelay::restartSource()
{
    source.setFilteredNoise (0.0f, mode == modeNone ? idleRateHz : rateHz, excursion, 0.0f, 0.0f);
}

void ModulatedDelay::reset()
{
    clearHistory();
    std::fill (currentDelays.begin(), currentDelays.end(), excursion);
    restartSource();
}

void ModulatedDelay::clearHistory()
{
    buffered = 0;
    for (int channel = 0; channel < upsampled.getNumChannels(); ++channel)
        zeroFloats (upsampled.getWritePointer (channel), kernelLength - 1);
}

//==============================================================================
Signal32 ModulatedDelay::process (const Signal32& input)
{
    if (input.getNumChannels() != numChannels)
        throw std::invalid_argument ("the modulation stage got another channel count than prepared");
    const int numSamples = input.isEmpty() ? 0 : input.getNumSamples();
    if (numSamples == 0)
        return {};

    fitBufferToLength();
    appendOversampled (input);
    readModulated (numSamples);
    dropOldest (oversampling * numSamples);
    return output;
}

void ModulatedDelay::fitBufferToLength()
{
    if (buffered > bufferLength)
    {
        dropOldest (buffered - bufferLength);
        return;
    }
    reserveBuffer (bufferLength);
    for (int channel = 0; channel < numChannels; ++channel)
        zeroFloats (buffer.getWritePointer (channel) + buffered, bufferLength - buffered);
    buffered = bufferLength;
}

void ModulatedDelay::appendOversampled (const Signal32& input)
{
    // Each row of `upsampled` holds the last kernelLength - 1 samples of the previous block and
    // then this block with zeros between its samples. The kernel has only 15 taps, so it is
    // applied directly, straight into the buffer: no block size needs a set-up of its own.
    const int numSamples = input.getNumSamples();
    const int oversampledLength = oversampling * numSamples;
    constexpr int past = kernelLength - 1;
    if (upsampled.getNumSamples() < past + oversampledLength)
    {
        // A block longer than prepared: the rows grow (allocates), keeping their past.
        Signal32 longer (numChannels, past + oversampledLength, 0.0f);
        for (int channel = 0; channel < numChannels; ++channel)
            copyFloats (upsampled.getReadPointer (channel), longer.getWritePointer (channel), past);
        upsampled = longer;
    }

    reserveBuffer (buffered + oversampledLength);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = upsampled.getWritePointer (channel);
        const float* const samples = input.getReadPointer (channel);
        zeroFloats (row + past, oversampledLength);
        for (int j = 0; j < numSamples; ++j)
            row[past + oversampling * j] = samples[j];

        float* const destination = buffer.getWritePointer (channel) + buffered;
        for (int i = 0; i < oversampledLength; ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < kernelLength; ++k)
                sum += interpolationKernel[static_cast<std::size_t> (k)] * row[past + i - k];
            destination[i] = sum;
        }
        copyFloats (row + oversampledLength, row, past);
    }
    buffered += oversampledLength;
}

void ModulatedDelay::readModulated (int numSamples)
{
    source.generate (numSamples, modulation);
    output.setSize (numChannels, numSamples);
    const float longest = 2.0f * excursion;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* const window = buffer.getReadPointer (channel);
        const float* const offsets = modulation.getReadPointer (channel);
        float* const row = output.getWritePointer (channel);
        float delay = currentDelays[static_cast<std::size_t> (channel)];
        for (int j = 0; j < numSamples; ++j)
        {
            // The whole and fractional parts of the delay apart: added to the sample's place
            // first, the fraction would lose precision the further into the block it lies.
            delay = std::clamp (excursion + offsets[j], 0.0f, longest);
            const int whole = static_cast<int> (delay);
            const float fraction = delay - static_cast<float> (whole);
            const int index = oversampling * j + whole;
            row[j] = (1.0f - fraction) * window[index] + fraction * window[index + 1];
        }
        currentDelays[static_cast<std::size_t> (channel)] = delay;
    }
}

void ModulatedDelay::dropOldest (int count)
{
    count = std::min (count, buffered);
    if (count <= 0)
        return;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = buffer.getWritePointer (channel);
        copyFloats (row + count, row, buffered - count);
    }
    buffered -= count;
}

void ModulatedDelay::reserveBuffer (int samples)
{
    if (samples <= buffer.getNumSamples() && buffer.getNumChannels() == numChannels)
        return;
    Signal32 larger (numChannels, std::max (samples, buffer.getNumSamples()), 0.0f);
    for (int channel = 0; channel < std::min (numChannels, buffer.getNumChannels()); ++channel)
        copyFloats (buffer.getReadPointer (channel), larger.getWritePointer (channel), buffered);
    buffer = larger;
}

} // namespace kelm::audio
