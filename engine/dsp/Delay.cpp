#include "engine/dsp/Delay.h"

#include "engine/dsp/RingCopy.h"
#include "framework/signal/VectorOps.h"

#include <algorithm>

namespace kelm::audio
{

template <typename Sample>
void Delay<Sample>::prepare (int channels, int maximumDelay, int maximumBlockSize)
{
    channels = std::max (channels, 0);
    const int samples = std::max (maximumDelay, 0) + std::max (maximumBlockSize, 0);
    ring = Signal32 (channels, samples);
    ringChannels = channels;
    capacity = samples;
    fades = Signal32 (2, std::max (maximumDelay, 1));
    clear();
}

template <typename Sample>
void Delay<Sample>::clear() noexcept
{
    readPosition = 0;
    queued = 0;
}

template <typename Sample>
void Delay<Sample>::setDelay (int samples) noexcept
{
    delay = std::max (samples, 0);
}

template <typename Sample>
Signal32 Delay<Sample>::process (const Signal32& input)
{
    Signal32 output;
    process (input, output);
    return output;
}

template <typename Sample>
void Delay<Sample>::process (const Signal32& input, Signal32& output)
{
    const int numSamples = input.isEmpty() ? 0 : input.getNumSamples();
    if (input.getNumChannels() != numChannels)
    {
        numChannels = input.getNumChannels();
        clear();
    }

    reserve (numChannels, std::max (delay, queued) + numSamples);
    applyDelayChange();
    if (numSamples == 0)
    {
        output.setSize (numChannels, 0);
        return;
    }

    push (input, numSamples);
    output.setSize (numChannels, numSamples);
    pop (output, numSamples);
}

//==============================================================================
template <typename Sample>
void Delay<Sample>::reserve (int channels, int samples)
{
    if (channels <= ringChannels && samples <= capacity)
        return;

    // Grows keeping the queue (a line used without prepare), oldest sample first.
    Signal32 grown (std::max (channels, ringChannels), std::max (samples, capacity));
    for (int channel = 0; channel < std::min (ringChannels, numChannels); ++channel)
        for (int i = 0; i < queued; ++i)
            grown.getWritePointer (channel)[i] = queuedSample (channel, i);
    ring = std::move (grown);
    ringChannels = ring.getNumChannels();
    capacity = ring.getNumSamples();
    readPosition = 0;
}

template <typename Sample>
void Delay<Sample>::fillFades (int length)
{
    if (fades.getNumSamples() < length)
        fades = Signal32 (2, length);
    fillRaisedCosineFade (fades.getWritePointer (0), length, 1.0f, 0.0f);
    fillRaisedCosineFade (fades.getWritePointer (1), length, 0.0f, 1.0f);
}

template <typename Sample>
float& Delay<Sample>::queuedSample (int channel, int i) noexcept
{
    int position = readPosition + i;
    if (position >= capacity)
        position -= capacity;
    return ring.getWritePointer (channel)[position];
}

template <typename Sample>
void Delay<Sample>::applyDelayChange()
{
    if (delay < queued)
        shortenTo (delay);
    else if (delay > queued)
        lengthenTo (delay);
}

template <typename Sample>
void Delay<Sample>::shortenTo (int newLength)
{
    // The next newLength samples crossfade from where the old delay would read (the front of
    // the queue) to where the new one reads (its last newLength samples): time-aligned. The
    // result takes the place of those last samples; running backwards, every sample is read
    // before it is overwritten.
    const int dropped = queued - newLength;
    if (newLength > 0)
    {
        fillFades (newLength);
        const float* const fadeOut = fades.getReadPointer (0);
        const float* const fadeIn = fades.getReadPointer (1);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int n = newLength - 1; n >= 0; --n)
                queuedSample (channel, dropped + n) = queuedSample (channel, n) * fadeOut[n]
                                                      + queuedSample (channel, dropped + n) * fadeIn[n];
    }
    crossfadedSamples += static_cast<std::int64_t> (numChannels) * newLength;
    readPosition = (readPosition + dropped) % std::max (capacity, 1);
    queued = newLength;
}

template <typename Sample>
void Delay<Sample>::lengthenTo (int newLength)
{
    // Only the queued samples exist to fade, so both fades are queued samples long: each runs
    // its whole course, and neither the old content nor the new one is cut at full level. The
    // queue grows in place from its oldest sample; running backwards, each sample is read
    // before it is overwritten.
    const int old = queued;
    const int shift = newLength - old;
    if (old > 0)
        fillFades (old);
    const float* const fadeOut = fades.getReadPointer (0);
    const float* const fadeIn = fades.getReadPointer (1);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int p = newLength - 1; p >= 0; --p)
        {
            float value = 0.0f;
            if (p < old)
                value += queuedSample (channel, p) * fadeOut[p];
            if (p >= shift && p - shift < old)
                value += queuedSample (channel, p - shift) * fadeIn[p - shift];
            queuedSample (channel, p) = value;
        }
    }
    crossfadedSamples += static_cast<std::int64_t> (numChannels) * newLength;
    queued = newLength;
}

template <typename Sample>
void Delay<Sample>::push (const Signal32& input, int numSamples)
{
    const int start = (readPosition + queued) % capacity;
    const int firstRun = std::min (numSamples, capacity - start);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* const source = input.getReadPointer (channel);
        float* const row = ring.getWritePointer (channel);
        copyFloats (source, row + start, firstRun);
        copyFloats (source + firstRun, row, numSamples - firstRun);
    }
    queued += numSamples;
}

template <typename Sample>
void Delay<Sample>::pop (Signal32& output, int numSamples)
{
    copyFromRing (ring, readPosition, numSamples, numChannels, output);
    readPosition = (readPosition + numSamples) % capacity;
    queued -= numSamples;
}

template class Delay<float>;

} // namespace kelm::audio
