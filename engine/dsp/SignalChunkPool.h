#pragma once

#include "framework/signal/Signal32.h"

#include <cstddef>
#include <vector>

namespace kelm::audio
{

/** Signals to push into a SignalFifo, reused once the queue has let go of them, so that a steady
    stream of chunks allocates nothing. A chunk is free again when the pool holds its buffer's
    only reference.

    Threads: one thread at a time (the owner's rendering thread); acquire allocates only while
    the pool grows. */
class SignalChunkPool
{
public:
    /** An unshared chunk of the given size, valid until the next acquire; allocates only when
        every chunk is still held (or one must grow). */
    Signal32& acquire (int numChannels, int numSamples);

private:
    std::vector<Signal32> chunks;
    std::size_t next = 0; // where the search for a free chunk starts
};

} // namespace kelm::audio
