#pragma once

#include "framework/signal/Signal32.h"

namespace kelm::audio
{

/** The most recent samples of a stream in a ring of fixed capacity, for priming a
    convolution that takes over mid-stream, or as a first-in first-out queue of fixed size whose
    reader keeps its own count of unread samples. Recording copies samples and allocates nothing.
    Rendering thread. Not copyable: it is rendering state. */
class SignalHistory
{
public:
    SignalHistory() = default;
    SignalHistory (const SignalHistory&) = delete;
    SignalHistory& operator= (const SignalHistory&) = delete;

    /** Room for the newest capacity samples of numChannels channels; empty. Allocates. */
    void allocate (int numChannels, int capacity);

    /** Forgets everything recorded. */
    void clear() noexcept;

    /** Appends a block (its first numChannels channels; missing channels record silence). */
    void write (const Signal32& block);

    /** Appends numSamples of the block from sample start on. */
    void write (const Signal32& block, int start, int numSamples);

    /** Appends numSamples of silence. */
    void writeSilence (int numSamples);

    /** Samples held: those recorded, at most the capacity. */
    int getNumSamples() const noexcept { return numStored; }

    /** The newest count samples (at most getNumSamples()), oldest first, into destination,
        which is resized (allocates only when it is too small). */
    void copyNewest (int count, Signal32& destination) const;

    /** The samples from age samples before the newest end on, as many as destination holds
        (at most age), oldest first, into destination, which keeps its size. Allocates nothing. */
    void copyBeforeNewest (int age, Signal32& destination) const;

private:
    Signal32 ring; // numChannels x capacity
    int numChannels = 0;
    int capacity = 0;
    int writePosition = 0; // where the next sample goes
    int numStored = 0;     // samples recorded, at most capacity
};

} // namespace kelm::audio
