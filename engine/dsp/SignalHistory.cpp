/*
 * Records a stream into a ring where new samples overwrite the oldest, and hands stretches of it
 * back in time order. One write position serves all channels, and numStored says how far back from
 * it the recording reaches. Both writers split their work where the ring ends and then update
 * these two fields; both readers count back from the write position, limited by numStored. Until
 * allocate gives it a capacity, nothing is recorded.
 */
#include "engine/dsp/SignalHistory.h"

#include "engine/dsp/RingCopy.h"
#include "framework/signal/VectorOps.h"

#include <algorithm>

namespace kelm::audio
{

void SignalHistory::allocate (int channels, int newCapacity)
{
    numChannels = std::max (channels, 0);
    capacity = std::max (newCapacity, 0);
    ring.setSize (numChannels, capacity);
    clear();
}

void SignalHistory::clear() noexcept
{
    // The ring keeps its old samples; with numStored at 0 neither reader can reach them.
    writePosition = 0;
    numStored = 0;
}

void SignalHistory::write (const Signal32& block)
{
    write (block, 0, block.getNumSamples());
}

void SignalHistory::write (const Signal32& block, int start, int numSamples)
{
    if (capacity == 0 || numSamples <= 0 || block.isEmpty())
        return;

    // Only the newest capacity samples of the block can stay.
    int sourcePosition = start + std::max (0, numSamples - capacity);
    // The smaller of numSamples and capacity: with capacity 8, 10 samples from start 0 skip 2 and
    // keep 8, written from position 5 as runs of 3 and 5.
    int remaining = start + numSamples - sourcePosition;
    while (remaining > 0)
    {
        const int run = std::min (remaining, capacity - writePosition);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            float* const destination = ring.getWritePointer (channel) + writePosition;
            if (channel < block.getNumChannels())
                copyFloats (block.getReadPointer (channel) + sourcePosition, destination, run);
            else
                zeroFloats (destination, run);
        }
        writePosition = (writePosition + run) % capacity;
        sourcePosition += run;
        remaining -= run;
    }
    numStored = std::min (capacity, numStored + numSamples);
}

void SignalHistory::writeSilence (int numSamples)
{
    // One lap of zeros already overwrites everything; with capacity 0 the loop never runs, so its
    // modulo never divides by 0.
    numSamples = std::min (numSamples, capacity);
    for (int written = 0; written < numSamples;)
    {
        const int run = std::min (numSamples - written, capacity - writePosition);
        for (int channel = 0; channel < numChannels; ++channel)
            zeroFloats (ring.getWritePointer (channel) + writePosition, run);
        writePosition = (writePosition + run) % capacity;
        written += run;
    }
    numStored = std::min (capacity, numStored + std::max (numSamples, 0));
}

void SignalHistory::copyBeforeNewest (int age, Signal32& destination) const
{
    // destination's count of samples from age samples before the newest end on.
    const int count = std::clamp (destination.getNumSamples(), 0, std::clamp (age, 0, numStored));
    if (count == 0)
        return;
    // The difference can be negative and % keeps its sign, hence the added capacity: position 2,
    // age 5 and capacity 8 give -3, then 5.
    const int start = ((writePosition - std::min (age, numStored)) % capacity + capacity) % capacity;
    copyFromRing (ring, start, count, numChannels, destination);
}

void SignalHistory::copyNewest (int count, Signal32& destination) const
{
    count = std::clamp (count, 0, numStored);
    destination.setSize (numChannels, count);
    if (count == 0)
        return;

    // The newest count samples end at the write position, wrapping round the ring.
    copyFromRing (ring, (writePosition - count + capacity) % capacity, count, numChannels, destination);
}

} // namespace kelm::audio
