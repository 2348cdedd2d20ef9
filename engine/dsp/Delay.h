#pragma once

#include "framework/signal/Signal32.h"
#include "framework/signal/SignalFifo.h"

#include <type_traits>
#include <vector>

namespace kelm::audio
{

/** A block delay line for multichannel audio with a delay in whole samples. When the delay
    changes it crossfades between the old and the new position instead of jumping: the change
    takes effect in the next process call, and after that call the line runs at the new delay.

    - Shorter delay d (from q): the first d output samples fade from the old position to the new
      one over a raised-cosine crossfade of d samples.
    - Longer delay d (from q > 0): the q queued samples fade out at their old place and fade in
      d - q samples later, each over a whole raised-cosine fade of q samples, so the old content
      ends near silence and the new content reaches full level before the input follows it.
      (Where d >= 2q there is a short silence between the two: the audio that would fill it was
      never kept.)
    - A change of input channel count empties the line: the next output starts with d zeros.

    Only float audio is carried (the signal queue is float); Delay<float> is the one instance.

    Audio thread: a block at a steady delay allocates nothing once the line has seen its block
    size (process into a caller's signal; the returning form allocates its result). The block
    in which the delay changes allocates its crossfade. One thread at a time; not copyable. */
template <typename Sample>
class Delay
{
    static_assert (std::is_same_v<Sample, float>, "the signal queue carries float audio only");

public:
    /** Empty line, no channels, delay 0. */
    Delay() = default;
    virtual ~Delay() = default;

    Delay (Delay&&) noexcept = default;
    Delay& operator= (Delay&&) noexcept = default;
    Delay (const Delay&) = delete;
    Delay& operator= (const Delay&) = delete;

    //==============================================================================
    /** The delay in samples (negative counts as 0); takes effect, with its crossfade, at the next
        process call. */
    void setDelay (int samples) noexcept;

    int getDelay() const noexcept { return delay; }

    //==============================================================================
    /** The input delayed by the delay, into output (set to the input's channel and sample counts;
        its buffer is reused when it is large enough and not shared). An input without buffer
        or samples gives output of 0 samples. */
    void process (const Signal32& input, Signal32& output);

    /** The same into a new signal of the input's counts. Allocates the result. */
    Signal32 process (const Signal32& input);

    //==============================================================================
    /** Samples queued between input and output: the delay after every process call. */
    int getNumQueuedSamples() const noexcept { return static_cast<int> (queue.getNumSamples()); }

    int getNumChannels() const noexcept { return numChannels; }

private:
    /** Brings the queue from q to delay samples, with the crossfade of a change. */
    void applyDelayChange();
    void shortenTo (int queued);
    void lengthenFrom (int queued);

    /** Pushes a copy of the input in a buffer of the line's own, so that the caller may write
        into its signal again without copying it, and the line allocates nothing in steady state. */
    void pushCopy (const Signal32& input);

    SignalFifo queue;                // the samples between input and output
    int numChannels = 0;             // channel count of the last input
    int delay = 0;                   // samples, as last set
    std::vector<Signal32> chunkPool; // the buffers the queue holds; reused once the queue lets go
};

} // namespace kelm::audio
