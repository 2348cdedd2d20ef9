#include "engine/dsp/PublishedHistory.h"

#include <algorithm>

namespace kelm::audio
{

void PublishedHistory::allocate (int numChannels, int capacity)
{
    own.allocate (numChannels, capacity);
    published.allocate (numChannels, capacity);
    transfer.setSize (numChannels, std::max (capacity, 0));
    position = publishedPosition = publishedStart = 0;
    startPosition.store (0);
}

void PublishedHistory::write (const Signal32& block)
{
    own.write (block);
    position += std::max (block.getNumSamples(), 0);
    publish (block);
}

void PublishedHistory::clear() noexcept
{
    own.clear();
    // The published copy cannot be cleared here without waiting for the lock; the next
    // hand-over or snapshot empties it.
    startPosition.store (position);
}

void PublishedHistory::copyFrom (std::int64_t start, Signal32& destination) const
{
    own.copyBeforeNewest (static_cast<int> (position - start), destination);
}

void PublishedHistory::publish (const Signal32& newest)
{
    const std::unique_lock<std::mutex> lock (publishMutex, std::try_to_lock);
    if (! lock.owns_lock())
        return;

    // The copy follows the record: a clear since the last hand-over, or more missed blocks than
    // the record still holds, start it again from what the record holds.
    followClear();
    const std::int64_t oldest = position - own.getNumSamples();
    if (publishedPosition < oldest)
    {
        published.clear();
        publishedPosition = oldest;
    }

    const auto missing = static_cast<int> (position - publishedPosition);
    if (missing <= 0)
        return;
    // Usually all that is missing is the block just recorded: it goes over as it is. After
    // missed hand-overs the record supplies the rest through the transfer buffer.
    const int blockSamples = std::max (newest.getNumSamples(), 0);
    if (missing <= blockSamples)
    {
        published.write (newest, blockSamples - missing, missing);
    }
    else
    {
        transfer.setSize (transfer.getNumChannels(), missing);
        own.copyBeforeNewest (missing, transfer);
        published.write (transfer);
    }
    publishedPosition = position;
}

void PublishedHistory::followClear()
{
    const std::int64_t start = startPosition.load();
    if (publishedStart == start)
        return;
    published.clear();
    publishedStart = start;
    publishedPosition = start;
}

std::int64_t PublishedHistory::snapshot (int maxCount, Signal32& destination)
{
    const std::lock_guard<std::mutex> lock (publishMutex);
    followClear();
    published.copyNewest (std::min (maxCount, published.getNumSamples()), destination);
    return publishedPosition;
}

} // namespace kelm::audio
