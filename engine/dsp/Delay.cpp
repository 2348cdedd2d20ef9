#include "engine/dsp/Delay.h"

#include "framework/signal/VectorOps.h"

#include <algorithm>

namespace kelm::audio
{
namespace
{
/** dest[i] += source[i] * fade[i] for i < count. */
void addFaded (const float* source, const float* fade, float* dest, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        dest[i] += source[i] * fade[i];
}
} // namespace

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
    if (input.getNumChannels() != numChannels)
    {
        numChannels = input.getNumChannels();
        queue.clear();
    }
    applyDelayChange();

    const int numSamples = input.isEmpty() ? 0 : input.getNumSamples();
    if (numSamples > 0)
        pushCopy (input);

    if (queue.getNumChannels() < 0)
    {
        output.setSize (0, 0);
        return;
    }
    output.setSize (queue.getNumChannels(), numSamples);
    queue.popInto (output);
}

//==============================================================================
template <typename Sample>
void Delay<Sample>::applyDelayChange()
{
    const int queued = getNumQueuedSamples();
    if (delay < queued)
        shortenTo (queued);
    else if (delay > queued)
        lengthenFrom (queued);
}

template <typename Sample>
void Delay<Sample>::shortenTo (int queued)
{
    // The next delay samples crossfade from where the old delay would read (the front of the
    // queue) to where the new one reads (its last delay samples): time-aligned, over delay samples.
    if (delay == 0)
    {
        queue.skip (queued);
        return;
    }

    Signal32 oldPosition (numChannels, delay);
    queue.peekInto (oldPosition);
    queue.skip (queued - delay);
    Signal32 newPosition (numChannels, delay);
    queue.popInto (newPosition);

    const Signal32 fadeOut = makeRaisedCosineFade (1, delay, 1.0f, 0.0f);
    const Signal32 fadeIn = makeRaisedCosineFade (1, delay, 0.0f, 1.0f);
    Signal32 crossfade (numChannels, delay, 0.0f);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const dest = crossfade.getWritePointer (channel);
        addFaded (oldPosition.getReadPointer (channel), fadeOut.getReadPointer (0), dest, delay);
        addFaded (newPosition.getReadPointer (channel), fadeIn.getReadPointer (0), dest, delay);
    }
    queue.push (crossfade);
}

template <typename Sample>
void Delay<Sample>::lengthenFrom (int queued)
{
    Signal32 grown (numChannels, delay, 0.0f);
    if (queued > 0)
    {
        // Only the queued samples exist to fade, so both fades are queued samples long: each runs
        // its whole course, and neither the old content nor the new one is cut at full level.
        const Signal32 queuedAudio = queue.pop (queued);
        const Signal32 fadeOut = makeRaisedCosineFade (1, queued, 1.0f, 0.0f);
        const Signal32 fadeIn = makeRaisedCosineFade (1, queued, 0.0f, 1.0f);
        const int shift = delay - queued;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* const source = queuedAudio.getReadPointer (channel);
            float* const dest = grown.getWritePointer (channel);
            addFaded (source, fadeOut.getReadPointer (0), dest, queued);
            addFaded (source, fadeIn.getReadPointer (0), dest + shift, queued);
        }
    }
    queue.push (grown);
}

template <typename Sample>
void Delay<Sample>::pushCopy (const Signal32& input)
{
    const int numSamples = input.getNumSamples();
    auto isFree = [] (const Signal32& chunk) { return chunk.getData().use_count() == 1; };
    auto fits = [&] (const Signal32& chunk)
    {
        return chunk.getData()->getNumChannels() >= numChannels && chunk.getData()->getNumSamples() >= numSamples;
    };

    // A buffer the queue has let go of, preferably one that is large enough already.
    auto chunk = std::find_if (chunkPool.begin(), chunkPool.end(), [&] (const Signal32& c) { return isFree (c) && fits (c); });
    if (chunk == chunkPool.end())
        chunk = std::find_if (chunkPool.begin(), chunkPool.end(), isFree);
    if (chunk == chunkPool.end())
    {
        chunkPool.emplace_back (numChannels, numSamples);
        chunk = chunkPool.end() - 1;
    }

    chunk->setSize (numChannels, numSamples);
    chunk->copyFrom (0, input, 0, numSamples);
    queue.push (*chunk);
}

template class Delay<float>;

} // namespace kelm::audio
