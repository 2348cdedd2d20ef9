#pragma once

#include "engine/dsp/SignalHistory.h"
#include "framework/signal/Signal32.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kelm::audio
{

/** The recent samples of a stream as the rendering thread records them, with their place in
    the stream, and a copy of them that another thread may take without making the rendering
    thread wait.

    Positions count the samples recorded since allocate, across clears: a position names one
    moment of the stream for both threads. A clear forgets what was recorded; the samples before
    it count as silence from then on.

    Threads: allocate off the audio thread while nothing else uses the object. write, clear and
    the reading operations: the rendering thread (or its owner under the lock that keeps the
    rendering thread out). snapshot: any other thread; it waits for the publish lock, which the
    rendering thread only ever tries: when it finds the lock held it records as usual and hands
    the samples over at a later block.
    Lock: the publish lock, a leaf (nothing else is taken while it is held). Not copyable. */
class PublishedHistory
{
public:
    /** Room for the newest capacity samples of numChannels channels, twice (the rendering
        thread's own and the published copy); empty, position 0. Allocates. */
    void allocate (int numChannels, int capacity);

    //==============================================================================
    // The rendering thread: never waits, allocates nothing.

    /** Appends a block and hands what the other thread has not seen over to it, when the
        publish lock is free. */
    void write (const Signal32& block);

    /** Forgets everything recorded: the history restarts empty at the current position, and a
        snapshot taken from now on holds nothing from before. */
    void clear() noexcept;

    /** Samples recorded since allocate, clears included: the position right after the newest. */
    std::int64_t getPosition() const noexcept { return position; }

    /** Samples held: those recorded since the last clear, at most the capacity. */
    int getNumSamples() const noexcept { return own.getNumSamples(); }

    /** The samples from the given position on (at least getPosition() - getNumSamples()), as
        many as destination holds, into destination, which keeps its size. */
    void copyFrom (std::int64_t start, Signal32& destination) const;

    //==============================================================================
    // Any other thread.

    /** Copies the newest published samples, at most maxCount, oldest first, into destination
        (resized: allocates) and returns the position right after them; after a clear that no
        write has handed over yet, no samples and the position of the clear. Waits for the
        publish lock. */
    std::int64_t snapshot (int maxCount, Signal32& destination);

private:
    /** Hands the samples the other thread has not seen over to it; newest is the block just
        recorded, the newest of them. */
    void publish (const Signal32& newest);

    /** Empties the published copy when the record was cleared since it was filled. Publish
        lock held. */
    void followClear();

    SignalHistory own;                             // the rendering thread's record
    std::int64_t position = 0;                     // right after the newest recorded sample
    std::atomic<std::int64_t> startPosition { 0 }; // where the record restarted at the last clear; read by snapshot
    Signal32 transfer;                             // samples on their way to the published copy

    std::mutex publishMutex;            // guards the three below
    SignalHistory published;            // what the other thread may copy
    std::int64_t publishedPosition = 0; // right after its newest sample
    std::int64_t publishedStart = 0;    // the clear it follows
};

//==============================================================================
/** Feeds a filter that takes over mid-stream the samples history recorded after position (where
    the filter's own input ends), in blocks of at most blockSize and at most maxBlocks of them,
    and moves position on: a long wait is made up for over several calls, never in one. When
    history no longer holds position (a clear since, or a wait longer than it lasts), restart()
    first clears the filter and feeding starts from the newest reach samples held. advance
    (const Signal32&) takes one block into the filter. work must hold the history's channels x
    blockSize. Returns true once position is the newest recorded. The rendering thread;
    allocates nothing of its own. */
template <typename Advance, typename Restart>
bool feedRecordedSince (const PublishedHistory& history, std::int64_t& position, int reach, int blockSize, int maxBlocks,
                        Signal32& work, Advance&& advance, Restart&& restart)
{
    const std::int64_t newest = history.getPosition();
    const std::int64_t oldest = newest - history.getNumSamples();
    if (position < oldest)
    {
        restart();
        position = std::max (oldest, newest - reach);
    }
    for (int step = 0; step < maxBlocks && position < newest; ++step)
    {
        const auto count = static_cast<int> (std::min<std::int64_t> (newest - position, blockSize));
        work.setSize (work.getNumChannels(), count);
        history.copyFrom (position, work);
        advance (static_cast<const Signal32&> (work));
        position += count;
    }
    return position >= newest;
}

} // namespace kelm::audio
