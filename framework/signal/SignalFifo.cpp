/*
 * Queues pushed signals as chunks in a ring and serves reads of any length across chunk borders.
 * Reading and removing are separate steps: forEachFrontRun walks the queued samples without
 * changing the queue, and discardFront then advances readPosition and releases used-up chunks. The
 * pop methods do both, the peek methods only the first, and skip only the second. numSamples
 * always equals the chunks' total length minus readPosition, and the front chunk is never left
 * fully read.
 */
#include "framework/signal/SignalFifo.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorArithmetic.h"

#include <algorithm>

namespace kelm::audio
{
namespace
{
// Keeps a null row null instead of offsetting it, so the callee sees the missing row.
template <typename T>
T* offsetRow (T* row, int offset) noexcept
{
    return row != nullptr ? row + offset : nullptr;
}

/** Runs up to this long are added in place rather than through the vector library. */
constexpr int fewSamples = 8;
} // namespace

void SignalFifo::push (const Signal32& signal)
{
    // Tested before the channel count, so an empty signal of another layout cannot flush the
    // queue.
    if (signal.isEmpty())
        return;

    // All chunks must share one channel count, since reads span chunks. The unset -1 also differs
    // from any real count, so the first push takes this path too.
    if (signal.getNumChannels() != numChannels)
    {
        dropAllChunks();
        numChannels = signal.getNumChannels();
    }
    appendChunk (signal);
    numSamples += signal.getNumSamples();
}

Signal32 SignalFifo::pop (int count)
{
    if (numChannels < 0)
        return {};
    Signal32 result (numChannels, count);
    popInto (result);
    return result;
}

void SignalFifo::popInto (Signal32& destination)
{
    const int count = destination.getNumSamples();
    if (count <= 0)
        return;

    // The result is short only when the queue runs out; the remainder is then silenced in every
    // destination channel.
    const int copied = copyFront (destination, count);
    if (copied < count)
        destination.fill (0.0f, copied);
    // Removal comes after the copy because dropping a chunk may free the buffer being read, and it
    // uses the number actually copied.
    discardFront (copied);
}

void SignalFifo::popAddInto (Signal32& destination)
{
    const int count = destination.getNumSamples();
    if (count <= 0)
        return;

    const int added = forEachFrontRun (destination, count,
                                       [] (const float* queued, float* out, int length)
                                       {
                                           // A few samples are added here: the library's checks cost more than the sums (which
                                           // are the same either way).
                                           if (length > 0 && length <= fewSamples && queued != nullptr && out != nullptr)
                                           {
                                               for (int i = 0; i < length; ++i)
                                                   out[i] += queued[i];
                                           }
                                           else if (length > 0)
                                           {
                                               checkVectorStatus (platform::add (out, queued, out, length));
                                           }
                                       });
    // Adding silence is not a no-op in float: it turns a negative zero into a positive one, as
    // popping silence into a work signal and adding that would.
    if (added < count)
        for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        {
            float* const row = destination.getWritePointer (channel);
            for (int i = added; i < count; ++i)
                row[i] += 0.0f;
        }
    discardFront (added);
}

Signal32 SignalFifo::peek (int count) const
{
    if (numChannels < 0)
        return {};
    Signal32 result (numChannels, count);
    peekInto (result);
    return result;
}

void SignalFifo::peekInto (Signal32& destination) const
{
    copyFront (destination, destination.getNumSamples());
}

void SignalFifo::skip (int count)
{
    discardFront (count);
}

void SignalFifo::clear()
{
    dropAllChunks();
    // dropAllChunks keeps the channel count, as skipping everything requires, so it is unset
    // separately here.
    numChannels = -1;
}

//==============================================================================
template <typename TakeRun>
int SignalFifo::forEachFrontRun (Signal32& destination, int count, TakeRun takeRun) const
{
    // The unset -1 counts as no channels. Destination channels beyond the queue's get no run and
    // keep their samples.
    const int channels = std::min (destination.getNumChannels(), std::max (numChannels, 0));
    int taken = 0;
    int offset = readPosition;
    for (std::size_t index = 0; index < numChunks && taken < count; ++index)
    {
        // A destination sharing this chunk's buffer detaches in getWritePointer while the chunk
        // keeps the old one, so a run never reads what it has just written.
        const Signal32& chunk = chunkAt (index);
        // A run ends at the request or at the chunk's end, whichever is nearer. With two chunks of
        // 100, readPosition 30 and count 120, the runs are 70 and 50 samples.
        const int piece = std::min (count - taken, chunk.getNumSamples() - offset);
        for (int channel = 0; channel < channels; ++channel)
            takeRun (offsetRow (chunk.getReadPointer (channel), offset), offsetRow (destination.getWritePointer (channel), taken),
                     piece);
        taken += piece;
        // Only the front chunk can be partly read; later ones start at their first sample.
        offset = 0;
    }
    return taken;
}

int SignalFifo::copyFront (Signal32& destination, int count) const
{
    return forEachFrontRun (destination, count,
                            [] (const float* queued, float* out, int length) { copyFloats (queued, out, length); });
}

void SignalFifo::discardFront (std::int64_t count) noexcept
{
    if (count <= 0)
        return;
    // Covers requests beyond the queue's end, so the loop below always has a chunk left to look
    // at.
    if (count >= numSamples)
    {
        dropAllChunks();
        return;
    }

    numSamples -= count;
    while (count > 0)
    {
        const int restOfFront = chunkAt (0).getNumSamples() - readPosition;
        // The comparison is strict so that a chunk used up exactly is dropped at once and its
        // buffer released.
        if (count < restOfFront)
        {
            readPosition += static_cast<int> (count);
            return;
        }
        // Taking 120 from two chunks of 100 with readPosition 30 drops the front for 70, then sets
        // readPosition to the remaining 50 in the second.
        count -= restOfFront;
        dropFrontChunk();
    }
}

//==============================================================================
const Signal32& SignalFifo::chunkAt (std::size_t index) const noexcept
{
    // index < numChunks <= the ring's size: one wrap at most, without a division.
    const std::size_t slot = frontIndex + index;
    // In a ring of 8 with frontIndex 6, index 3 gives slot 9, which wraps to 1.
    return ring[slot < ring.size() ? slot : slot - ring.size()];
}

void SignalFifo::appendChunk (const Signal32& signal)
{
    // Also true for the initial ring of size 0, which becomes 8 here, so the modulo below never
    // divides by zero.
    if (numChunks == ring.size())
    {
        // Full: move the chunks in order into a ring twice the size.
        std::vector<Signal32> larger (std::max<std::size_t> (8, ring.size() * 2));
        // Unwrapping puts the front chunk in slot 0, which is why frontIndex is reset after the
        // swap. The samples themselves stay in their buffers.
        for (std::size_t index = 0; index < numChunks; ++index)
            larger[index] = std::move (ring[(frontIndex + index) % ring.size()]);
        ring.swap (larger);
        frontIndex = 0;
    }
    ring[(frontIndex + numChunks) % ring.size()] = signal;
    ++numChunks;
}

void SignalFifo::dropFrontChunk() noexcept
{
    // Overwriting the slot gives up its share of the buffer; otherwise a dropped chunk would keep
    // it alive and force its pusher to copy on the next write.
    ring[frontIndex] = Signal32();
    frontIndex = (frontIndex + 1) % ring.size();
    --numChunks;
    readPosition = 0;
}

void SignalFifo::dropAllChunks() noexcept
{
    // Slots are emptied one by one to release their buffers, while the ring keeps its size for
    // later pushes.
    while (numChunks > 0)
        dropFrontChunk();
    frontIndex = 0;
    numSamples = 0;
    readPosition = 0;
}

} // namespace kelm::audio
