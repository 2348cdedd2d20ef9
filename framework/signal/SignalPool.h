#pragma once

#include "framework/signal/Signal32.h"

#include <cstddef>
#include <vector>

namespace kelm::audio
{

/** Signals for the rendering thread to fill and hand on (to a processor, or into a SignalFifo),
    reused once nobody else holds their buffers, so that a steady stream of blocks allocates
    nothing.

    A signal handed on shares its buffer, and writing to a shared buffer would copy it (copy on
    write). The pool therefore hands out only a signal whose buffer it alone holds, so filling it
    allocates nothing; a buffer still held elsewhere (a processor that passes its input through, a
    queued chunk) is skipped until it is let go of.

    Threads: prepare on the preparing thread; acquire on the rendering thread, which owns the
    pool while it plays. No lock. */
class SignalPool
{
public:
    SignalPool() = default;

    // A copy would share the buffers, so neither pool could hand them out for writing.
    SignalPool (const SignalPool&) = delete;
    SignalPool& operator= (const SignalPool&) = delete;
    SignalPool (SignalPool&&) = default;
    SignalPool& operator= (SignalPool&&) = default;

    /** Allocates: drops every signal, then makes count signals of numChannels x numSamples, with
        room for maximumCount signals before the list itself must grow. A pool that is never
        prepared grows to what its users hold. */
    void prepare (int count, int numChannels, int numSamples, int maximumCount);

    /** A pooled signal resized to numChannels x numSamples (content undefined) whose buffer no
        one else holds, so that writing to it never copies. A free buffer that already has the
        room comes first. Allocates only when every pooled buffer is held elsewhere or too small
        (a block beyond the prepared size). The reference stays valid until the next acquire or
        prepare. */
    Signal32& acquire (int numChannels, int numSamples);

    /** Drops every signal. Allocates nothing. */
    void release() noexcept;

    int getNumSignals() const noexcept { return static_cast<int> (signals.size()); }

private:
    static bool isFree (const Signal32& signal) noexcept;
    static bool canHold (const Signal32& signal, int numChannels, int numSamples) noexcept;

    std::vector<Signal32> signals;
    std::size_t next = 0; // where the search for a free signal starts
};

} // namespace kelm::audio
