#pragma once

#include "framework/signal/SignalBase.h"

#include <vector>

namespace kelm::audio
{

class Signal64;

/** A multichannel block of float samples: the unit of audio between every audio class of the
    system. A value: copying shares the buffer, and every operation that writes makes the buffer
    private first (per row, through getWritePointer), so a copy handed to a queue or another
    thread never sees later writes.

    Every operation tests the vector library's status and throws std::runtime_error
    ("IPP exception: " and the status text) on an error; rows of 0 samples are skipped.
    Channel and sample counts come from this signal; a second operand must have at least as many
    of each (not checked). Results are new signals, so the operators and measures allocate.
    Further operations on signals (gain times signal, clipping, fades) are in VectorOps.h. */
class Signal32 : public SignalBase<float>
{
public:
    /** Empty: no channels, no samples, no buffer. */
    Signal32() = default;

    /** A new unshared buffer of exactly that size; samples not cleared. Allocates. */
    Signal32 (int numChannels, int numSamples);

    /** As above, then every sample set to value. Allocates. */
    Signal32 (int numChannels, int numSamples, float value);

    //==============================================================================
    /** Every sample of every channel set to 0. */
    void clear();

    /** Samples [startSample, endSample) set to value, in channel `channel` or in every channel
        when it is -1; endSample -1 means numSamples. The range is clipped to the signal; an
        empty or reversed range, or a channel outside the signal, writes nothing. */
    void fill (float value, int startSample, int endSample = -1, int channel = -1);

    /** A new signal of this channel count holding samples [startSample, startSample + numSamples). */
    Signal32 getRange (int startSample, int numSamples) const;

    /** For each channel c of this signal: destination row c [0, destination's numSamples) <- this
        row c from sourceStart. */
    void copyTo (int sourceStart, Signal32& destination) const;

    /** For each channel c of this signal: this row c from destStart <- all of source row c. */
    void copyFrom (int destStart, const Signal32& source);

    /** For each channel c of this signal: this row c from destStart <- source row c
        [sourceStart, sourceEnd). */
    void copyFrom (int destStart, const Signal32& source, int sourceStart, int sourceEnd);

    /** numChannels <= 1: a copy of this signal (shared buffer, all its channels); otherwise a new
        signal of numChannels channels, each a copy of channel 0. */
    Signal32 duplicateChannel (int numChannels) const;

    //==============================================================================
    Signal32 operator+ (const Signal32& other) const;
    /** this - other, element-wise. */
    Signal32 operator- (const Signal32& other) const;
    Signal32 operator* (const Signal32& other) const;
    /** this / other, element-wise; a zero divisor raises no exception, the element holds
        +-infinity or NaN. */
    Signal32 operator/ (const Signal32& other) const;

    /** When this signal is empty it becomes a copy of other (counts and shared buffer);
        otherwise adds other element-wise over this signal's channels and samples. */
    Signal32& operator+= (const Signal32& other);
    Signal32& operator*= (const Signal32& other);
    Signal32& operator*= (float gain);

    //==============================================================================
    /** One entry per channel: the smallest sample. A signal of 0 samples throws the size error. */
    std::vector<float> getChannelMinima() const;

    /** One entry per channel: the largest sample (signed). A signal of 0 samples throws the size
        error. */
    std::vector<float> getChannelMaxima() const;

    /** One entry per channel: L2 norm / sqrt(numSamples); zeros for a signal of 0 samples. */
    std::vector<float> getChannelRms() const;

    /** The same counts in double precision (include Signal64.h to use it). */
    Signal64 toSignal64() const;
};

} // namespace kelm::audio
