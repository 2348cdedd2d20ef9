#pragma once

#include "engine/dsp/SignalHistory.h"
#include "framework/signal/Signal32.h"

namespace kelm::audio
{

/** The recent samples of a stream, kept so that a convolution taking over mid-stream can be
    primed with them, and the buffer they are handed over in. Rendering thread; only allocate
    allocates. Not copyable: it is rendering state. */
class PrimingHistory
{
public:
    /** Room for the newest capacity samples of numChannels channels, and a hand-over buffer of
        that size; empty. Allocates. */
    void allocate (int numChannels, int capacity);

    /** Forgets everything recorded. */
    void clear() noexcept { history.clear(); }

    /** Appends a block. */
    void write (const Signal32& block) { history.write (block); }

    /** Samples held: those recorded, at most the capacity. */
    int getNumSamples() const noexcept { return history.getNumSamples(); }

    /** The newest count samples (at most getNumSamples()), oldest first, in the hand-over
        buffer: valid until the next call. */
    const Signal32& newest (int count);

private:
    SignalHistory history;
    Signal32 handOver;
};

} // namespace kelm::audio
