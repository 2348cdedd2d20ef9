#include "engine/dsp/Delay.h"

#include "engine/dsp/RingCopy.h"
#include "framework/signal/VectorOps.h"

#include <algorithm>

namespace kelm::audio
{
namespace
{
// Steps of a crossfade taken per output sample: ahead of the output from the first block on,
// and done within a quarter of its length, so that a following change rarely finds it under
// way (it would have to finish it at once).
constexpr int stepsPerSample = 4;

// Steps whose fade values are worked out together, before the channels take them.
constexpr int stepsPerChunk = 64;

// Ring samples for a longest delay and block: the queue and the block, and the samples a
// shorter delay's crossfade still reads behind the output while the output runs ahead (at most
// a quarter of the delay, see stepsPerSample; half of it is kept).
int ringSamplesFor (int longestDelay, int longestBlock)
{
    return longestDelay + longestDelay / 2 + longestBlock;
}
} // namespace

template <typename Sample>
void Delay<Sample>::prepare (int channels, int maximumDelay, int maximumBlockSize)
{
    channels = std::max (channels, 0);
    const int samples = ringSamplesFor (std::max (maximumDelay, 0), std::max (maximumBlockSize, 0));
    ring = Signal32 (channels, samples);
    ringChannels = channels;
    capacity = samples;
    clear();
}

template <typename Sample>
void Delay<Sample>::clear() noexcept
{
    readPosition = 0;
    queued = 0;
    crossfade = {};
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

    // A new change starts from the queue as the last one left it.
    if (delay != queued)
        finishCrossfade();
    reserve (numChannels, numSamples);
    applyDelayChange();
    if (numSamples == 0)
    {
        output.setSize (numChannels, 0);
        return;
    }

    push (input, numSamples);
    advanceCrossfade (stepsPerSample * numSamples);
    output.setSize (numChannels, numSamples);
    pop (output, numSamples);
}

//==============================================================================
template <typename Sample>
int Delay<Sample>::spanOfBlock (int numSamples) const noexcept
{
    const int behind = crossfading() && crossfade.shortening ? slot (readPosition, capacity - crossfade.oldStart) : 0;
    return behind + std::max (delay, queued) + numSamples;
}

template <typename Sample>
void Delay<Sample>::reserve (int channels, int numSamples)
{
    if (channels <= ringChannels && spanOfBlock (numSamples) <= capacity)
        return;

    // The ring is too small for the crossfade under way: it is finished now.
    finishCrossfade();
    const int samples = std::max (delay, queued) + numSamples;
    if (channels <= ringChannels && samples <= capacity)
        return;

    // Grows keeping the queue (a line used without prepare), oldest sample first.
    Signal32 grown (std::max (channels, ringChannels), std::max (ringSamplesFor (std::max (delay, queued), numSamples), capacity));
    for (int channel = 0; channel < std::min (ringChannels, numChannels); ++channel)
        for (int i = 0; i < queued; ++i)
            grown.getWritePointer (channel)[i] = queuedSample (channel, i);
    ring = std::move (grown);
    ringChannels = ring.getNumChannels();
    capacity = ring.getNumSamples();
    readPosition = 0;
}

template <typename Sample>
int Delay<Sample>::slot (int start, int i) const noexcept
{
    int position = start + i;
    if (position >= capacity)
        position -= capacity;
    return position;
}

template <typename Sample>
float& Delay<Sample>::queuedSample (int channel, int i) noexcept
{
    return ring.getWritePointer (channel)[slot (readPosition, i)];
}

template <typename Sample>
void Delay<Sample>::applyDelayChange()
{
    if (delay == queued)
        return;

    Crossfade change;
    change.shortening = delay < queued;
    change.steps = delay;
    change.oldLength = queued;
    change.oldStart = readPosition;
    if (change.shortening)
    {
        // The next delay samples crossfade from where the old delay would read (the front of
        // the queue) to where the new one reads (its last delay samples): time-aligned.
        change.offset = queued - delay;
        change.newStart = slot (readPosition, change.offset);
        change.tone = CrossfadeTone (delay);
    }
    else
    {
        // Only the queued samples exist to fade, so both fades are queued samples long: each
        // runs its whole course, and neither the old content nor the new one is cut at full
        // level. The queue grows backwards into the free slots before it, so that the input
        // keeps its place after it.
        change.offset = delay - queued;
        change.newStart = slot (readPosition, capacity - change.offset);
        change.tone = CrossfadeTone (queued);
        change.fadeInTone = CrossfadeTone (queued);
    }
    readPosition = change.newStart;
    queued = delay;
    crossfade = change;
}

template <typename Sample>
void Delay<Sample>::finishCrossfade() noexcept
{
    advanceCrossfade (crossfade.steps - crossfade.done);
}

template <typename Sample>
void Delay<Sample>::advanceCrossfade (int count) noexcept
{
    count = std::min (count, crossfade.steps - crossfade.done);
    while (count > 0)
    {
        const int chunk = std::min (count, stepsPerChunk);
        if (crossfade.shortening)
            advanceShortening (crossfade.done, chunk);
        else
            advanceLengthening (crossfade.done, chunk);
        crossfade.done += chunk;
        crossfadedSamples += static_cast<std::int64_t> (numChannels) * chunk;
        count -= chunk;
    }
}

template <typename Sample>
void Delay<Sample>::advanceShortening (int first, int count) noexcept
{
    // Step n mixes old sample n into old sample dropped + n, where new sample n sits. Old
    // sample dropped + n is itself old sample n of a later step, so it is first held in the
    // dropped slots in front of the new queue, taken in turn: held[n % dropped] always holds
    // old sample n when step n comes.
    float fadeOut[stepsPerChunk], fadeIn[stepsPerChunk];
    for (int i = 0; i < count; ++i)
    {
        const float t = crossfade.tone.next();
        fadeOut[i] = 0.5f - t;
        fadeIn[i] = 0.5f + t;
    }

    const int dropped = crossfade.offset;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = ring.getWritePointer (channel);
        int held = first % dropped;
        for (int i = 0; i < count; ++i)
        {
            float& oldFront = row[slot (crossfade.oldStart, held)];
            float& target = row[slot (crossfade.newStart, first + i)];
            const float later = target;
            target = oldFront * fadeOut[i] + later * fadeIn[i];
            oldFront = later;
            if (++held == dropped)
                held = 0;
        }
    }
}

template <typename Sample>
void Delay<Sample>::advanceLengthening (int first, int count) noexcept
{
    // Step p: old sample p fades out in its place, old sample p - added (already in new sample
    // p's slot) fades in there. Old sample p's slot is new sample p + added, written only later.
    const int old = crossfade.oldLength;
    const int added = crossfade.offset;
    float fadeOut[stepsPerChunk], fadeIn[stepsPerChunk];
    for (int i = 0; i < count; ++i)
    {
        const int p = first + i;
        fadeOut[i] = p < old ? 0.5f - crossfade.tone.next() : 0.0f;
        fadeIn[i] = p >= added ? 0.5f + crossfade.fadeInTone.next() : 0.0f;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const row = ring.getWritePointer (channel);
        for (int i = 0; i < count; ++i)
        {
            const int p = first + i;
            float& target = row[slot (crossfade.newStart, p)];
            float value = 0.0f;
            if (p < old)
                value += row[slot (crossfade.oldStart, p)] * fadeOut[i];
            if (p >= added)
                value += target * fadeIn[i];
            target = value;
        }
    }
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
