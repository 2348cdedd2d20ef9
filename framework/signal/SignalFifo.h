#pragma once

#include "framework/signal/Signal32.h"

#include <cstdint>
#include <vector>

namespace kelm::audio
{

/** A first-in first-out queue of audio that turns blocks of one size into blocks of another.
    Pushed signals are kept whole as chunks sharing their pusher's buffer (copy on write keeps
    later writes out); samples are copied once, when they are taken or peeked.

    The chunks sit in a ring that only grows, so that in steady state pushing and taking
    allocate nothing beyond the result signals of pop and peek.

    No lock: an owner that shares a queue between threads guards it with its own mutex. */
class SignalFifo
{
public:
    /** Empty, channel count unset (-1). */
    SignalFifo() = default;

    /** Appends a copy of signal (its counts and shared buffer). An empty signal (no buffer or
        no samples) is ignored. A signal of another channel count than the queued audio first
        drops everything queued; the queue then takes the new channel count. May allocate when
        the ring grows. */
    void push (const Signal32& signal);

    /** A new signal of the queue's channel count and numSamples samples taken from the front;
        an empty signal (0 channels, no buffer) while the channel count is unset. */
    Signal32 pop (int numSamples);

    /** Takes destination's sample count from the front into destination's channels (those the
        queue has). Taking more than is queued takes what there is and fills the rest of
        destination with silence. */
    void popInto (Signal32& destination);

    /** Like popInto, but adds the samples taken onto destination's instead of replacing them
        (destination + queued, element by element); past the end of the queued audio it adds
        silence. One pass where popping into a work signal and adding that would take two. */
    void popAddInto (Signal32& destination);

    /** Like pop, but nothing is taken. Samples beyond what is queued are left uncleared. */
    Signal32 peek (int numSamples) const;

    /** Copies from the front into destination without taking anything; stops at the end of the
        queued audio, leaving the rest of destination as it was. */
    void peekInto (Signal32& destination) const;

    /** Drops numSamples from the front; at least everything queued empties the queue and keeps
        its channel count. 0 or less does nothing. */
    void skip (int numSamples);

    /** Drops everything and unsets the channel count. */
    void clear();

    /** Samples per channel queued and not yet taken. */
    std::int64_t getNumSamples() const noexcept { return numSamples; }

    /** Channel count of the queued audio; -1 while unset. */
    int getNumChannels() const noexcept { return numChannels; }

    /** Samples of the front chunk already taken. */
    int getReadPosition() const noexcept { return readPosition; }

    /** Chunks held, the front one included. */
    int getNumChunks() const noexcept { return static_cast<int> (numChunks); }

private:
    const Signal32& chunkAt (std::size_t index) const noexcept;
    void appendChunk (const Signal32& signal);
    void dropFrontChunk() noexcept;
    void dropAllChunks() noexcept;

    /** Copies up to count samples from the front into destination from sample 0 on, without
        taking them; returns how many it copied. */
    int copyFront (Signal32& destination, int count) const;

    /** Calls takeRun (queued, destination, length) for every contiguous run of up to count
        samples from the front, channel by channel, with destination's rows from sample 0 on;
        takes nothing and returns how many samples the runs cover. */
    template <typename TakeRun>
    int forEachFrontRun (Signal32& destination, int count, TakeRun takeRun) const;

    /** Takes count samples (at most everything) from the front without copying. */
    void discardFront (std::int64_t count) noexcept;

    std::int64_t numSamples = 0; // samples queued and not yet taken
    std::vector<Signal32> ring;  // chunk slots; the live chunks run from frontIndex on, wrapping
    std::size_t frontIndex = 0;
    std::size_t numChunks = 0;
    int readPosition = 0; // samples of the front chunk already taken
    int numChannels = -1; // channel count of the queued audio; -1 while unset
};

} // namespace kelm::audio
