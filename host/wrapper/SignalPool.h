#pragma once

#include "framework/signal/Signal32.h"

#include <vector>

namespace kelm
{

/** Signals for the audio thread, made at prepare time and handed out again once nobody else
    holds their buffers.

    A signal given to a processor or pushed onto a queue shares its buffer, and writing to a
    shared buffer would copy it (copy on write). The pool therefore hands out only a signal whose
    buffer it alone holds, so filling it allocates nothing; a buffer still held elsewhere (a
    processor that passes its input through, a queued chunk) is skipped until it is released.

    Threads: prepare on the preparing thread; acquire on the audio thread, which owns the pool
    while it plays. No lock. */
class SignalPool
{
public:
    SignalPool() = default;

    SignalPool (const SignalPool&) = delete;
    SignalPool& operator= (const SignalPool&) = delete;

    /** Allocates: drops every signal, then makes count signals of numChannels x numSamples, with
        room for maximumCount signals before the list itself must grow. */
    void prepare (int count, int numChannels, int numSamples, int maximumCount);

    /** A pooled signal resized to numChannels x numSamples (content undefined) whose buffer no
        one else holds, so that writing to it never copies. Allocates only when every pooled
        buffer is held elsewhere or too small (a host block beyond the prepared size). The
        reference stays valid until the next acquire or prepare. */
    audio::Signal32& acquire (int numChannels, int numSamples);

    /** Drops every signal. Allocates nothing. */
    void release() noexcept;

    int getNumSignals() const noexcept { return static_cast<int> (signals.size()); }

private:
    static bool isFree (const audio::Signal32& signal) noexcept;
    static bool canHold (const audio::Signal32& signal, int numChannels, int numSamples) noexcept;

    std::vector<audio::Signal32> signals;
};

} // namespace kelm
