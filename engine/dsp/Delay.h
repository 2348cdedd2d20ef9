#pragma once

#include "framework/signal/Signal32.h"
#include "framework/signal/VectorOps.h"

#include <cstdint>
#include <type_traits>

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

    The samples sit in one ring per channel. A change of delay is worked out in place in the ring,
    a few blocks' worth of its crossfade in each block from the one where it lands, always ahead
    of the samples that block outputs, so that no block carries the whole crossfade of a long
    delay; the output is bit for bit what working it out whole would give. A change that lands
    while the last one's crossfade is under way first finishes that one. prepare sizes the ring
    for the longest delay and block, with room for a crossfade under way; a line used without
    prepare grows it on demand.

    Only float audio is carried; Delay<float> is the one instance.

    Audio thread: once prepared (or once the line has seen its longest delay and block),
    process into a caller's signal allocates nothing, also in the block where the delay
    changes; the returning form allocates its result. One thread at a time; not copyable. */
template <typename Sample>
class Delay
{
    static_assert (std::is_same_v<Sample, float>, "the line carries float audio only");

public:
    /** Empty line, no channels, delay 0. */
    Delay() = default;
    virtual ~Delay() = default;

    Delay (Delay&&) noexcept = default;
    Delay& operator= (Delay&&) noexcept = default;
    Delay (const Delay&) = delete;
    Delay& operator= (const Delay&) = delete;

    //==============================================================================
    /** Room for up to numChannels channels, delays up to maximumDelay samples and blocks up to
        maximumBlockSize samples, so that process allocates nothing within them. Empties the
        line; the delay stays. Allocates. */
    void prepare (int numChannels, int maximumDelay, int maximumBlockSize);

    /** Empties the line (the next output starts with delay zeros); keeps the delay and every
        buffer. Allocates nothing. */
    void clear() noexcept;

    /** The delay in samples (negative counts as 0); takes effect, with its crossfade, at the next
        process call. */
    void setDelay (int samples) noexcept;

    int getDelay() const noexcept { return delay; }

    //==============================================================================
    /** The input delayed by the delay, into output (set to the input's channel and sample counts;
        its buffer is reused when it is large enough). An input without buffer or samples gives
        output of 0 samples. */
    void process (const Signal32& input, Signal32& output);

    /** The same into a new signal of the input's counts. Allocates the result. */
    Signal32 process (const Signal32& input);

    //==============================================================================
    /** Samples queued between input and output: the delay after every process call. */
    int getNumQueuedSamples() const noexcept { return queued; }

    int getNumChannels() const noexcept { return numChannels; }

    /** Samples of crossfade worked out so far (one per channel and sample), for checking how
        much of a change's work a block carries. */
    std::int64_t countCrossfadedSamples() const noexcept { return crossfadedSamples; }

private:
    /** The crossfade of the last change, worked out step by step: step n writes sample n of the
        new queue. */
    struct Crossfade
    {
        bool shortening = false;
        int steps = 0;            // samples of the new queue it writes
        int done = 0;             // steps taken
        int oldLength = 0;        // the queue before the change
        int offset = 0;           // samples dropped (shorter) or added (longer)
        int oldStart = 0;         // ring slot of the old queue's oldest sample
        int newStart = 0;         // ring slot of the new queue's oldest sample
        CrossfadeTone tone;       // both fades of a shorter delay; the fade-out of a longer one
        CrossfadeTone fadeInTone; // the fade-in of a longer delay
    };

    /** Starts the crossfade from the queue to the delay; the queue is delay samples long from
        then on. */
    void applyDelayChange();
    /** Takes up to count more steps of the crossfade under way. */
    void advanceCrossfade (int count) noexcept;
    void advanceShortening (int first, int count) noexcept;
    void advanceLengthening (int first, int count) noexcept;
    void finishCrossfade() noexcept;
    bool crossfading() const noexcept { return crossfade.done < crossfade.steps; }

    /** Ring samples the next block of numSamples spans: the samples a shorter delay's crossfade
        still reads behind the output, the queue, and the block. */
    int spanOfBlock (int numSamples) const noexcept;
    /** Makes the ring hold what the next block needs (allocates only beyond what prepare made;
        a crossfade under way is finished first). */
    void reserve (int channels, int numSamples);

    /** Ring slot i samples after slot start. */
    int slot (int start, int i) const noexcept;
    /** Sample i of the queue (0 the oldest) of a channel. */
    float& queuedSample (int channel, int i) noexcept;

    void push (const Signal32& input, int numSamples);
    void pop (Signal32& output, int numSamples);

    Signal32 ring; // ringChannels x capacity
    int ringChannels = 0;
    int capacity = 0;     // samples of each ring row
    int readPosition = 0; // where the oldest queued sample sits
    int queued = 0;       // samples between input and output
    int numChannels = 0;  // channel count of the last input
    int delay = 0;        // samples, as last set
    Crossfade crossfade;
    std::int64_t crossfadedSamples = 0;
};

} // namespace kelm::audio
