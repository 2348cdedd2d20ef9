#include "engine/reverb/ModulatedDelay.h"

#include "framework/signal/VectorOps.h"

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
    constexpr double pi = 3.14159265358979323846;
    constexpr int centre = kernelLength / 2;
    Signal32 kernel (1, kernelLength);
    float* const taps = kernel.getWritePointer (0);
    for (int i = 0; i < kernelLength; ++i)
    {
        const auto x = static_cast<float> ((centre - i) * 0.5 * pi);
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 1) / (kernelLength + 1));
        taps[i] = i == centre ? 1.0f : static_cast<float> (window * std::sin (x) / x);
    }
    return kernel;
}

//==============================================================================
void ModulatedDelay::prepare (int newNumChannels, double newSampleRate, int maximumBlockSize)
{
    numChannels = std::max (newNumChannels, 0);
    sampleRate = newSampleRate;
    source.setFormat (numChannels, sampleRate);
    currentDelays.assign (static_cast<std::size_t> (numChannels), 0.0f);
    buffer = Signal32();
    buffered = 0;
    // The source and the lengths follow the new format at once, so a block before the next
    // set-up still finds a modulation row per channel.
    updateModulation();

    interpolation.setImpulseResponse (makeInterpolationKernel().duplicateChannel (std::max (numChannels, 1)));
    if (maximumBlockSize > 0)
    {
        interpolation.prepare (oversampling * maximumBlockSize);
        reserveBuffer (bufferLength + oversampling * maximumBlockSize);
        upsampled.setSize (numChannels, oversampling * maximumBlockSize);
        modulation.setSize (numChannels, maximumBlockSize);
        output.setSize (numChannels, maximumBlockSize);
    }
}

void ModulatedDelay::setModulation (float newRateHz, float depthPercent)
{
    if (! (newRateHz > 0.0f) || ! std::isfinite (newRateHz))
        throw std::invalid_argument ("the modulation rate must be above 0 Hz");

    // While the depth is 0 the engine bypasses the stage, so whatever the buffer and the
    // interpolation still hold is input from before the bypass: played now it would be a click.
    const bool wasBypassed = ! (excursionSeconds > 0.0f);
    excursionSeconds = std::max (depthPercent, 0.0f) / 100.0f * (excursionMsAtOneHz / newRateHz) / 1000.0f;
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
    bufferLength = mode == modeNone ? 0 : static_cast<int> (std::ceil (2.0 * excursionSeconds * oversampledRate)) + kernelLength;
    excursion = static_cast<float> (excursionSeconds * oversampledRate);
    std::fill (currentDelays.begin(), currentDelays.end(), excursion);
    reserveBuffer (bufferLength + upsampled.getNumSamples());

    source.setFilteredNoise (0.0f, mode == modeNone ? idleRateHz : rateHz, excursion, 0.0f, 0.0f);
}

void ModulatedDelay::reset()
{
    clearHistory();
    std::fill (currentDelays.begin(), currentDelays.end(), excursion);
}

void ModulatedDelay::clearHistory()
{
    buffered = 0;
    interpolation.reset();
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
    const int numSamples = input.getNumSamples();
    const int oversampledLength = oversampling * numSamples;

    upsampled.setSize (numChannels, oversampledLength);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = upsampled.getWritePointer (channel);
        const float* const samples = input.getReadPointer (channel);
        zeroFloats (row, oversampledLength);
        for (int j = 0; j < numSamples; ++j)
            row[oversampling * j] = samples[j];
    }

    const Signal32& interpolated = interpolation.process (upsampled).front();
    reserveBuffer (buffered + oversampledLength);
    for (int channel = 0; channel < numChannels; ++channel)
        copyFloats (interpolated.getReadPointer (channel), buffer.getWritePointer (channel) + buffered, oversampledLength);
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
            delay = std::clamp (excursion + offsets[j], 0.0f, longest);
            const float position = static_cast<float> (oversampling * j) + delay;
            const int index = static_cast<int> (position);
            const float fraction = position - static_cast<float> (index);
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
