#pragma once

#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/Signal32.h"
#include "platform/dsp/RealFftPlan.h"

namespace kelm::audio
{

/** The real fast Fourier transform of a power-of-two size N, channel by channel: N real samples
    give N / 2 + 1 complex bins (bin 0 and bin N / 2 real), and back. Neither direction scales:
    a forward and an inverse transform in a row multiply the signal by N.

    The transform sizes itself to its input (forward and inverse call setSize when the size
    changes). Planning happens in a process-wide cache: call prepare for every size at prepare
    time, and a later setSize (even on the audio thread) only allocates its work buffer and never
    reaches the planner. Used by one thread at a time; not copyable. */
class RealFft
{
public:
    /** Fills the process-wide plan cache for transforms of size N. Prepare time: takes the
        planner lock and allocates. Throws the vector exception for a size that is not a power
        of two. */
    static void prepare (int size);

    RealFft() = default;
    RealFft (RealFft&&) noexcept = default;
    RealFft& operator= (RealFft&&) noexcept = default;
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Allocates: makes this a transform of size N (its work buffer; and the plans when prepare
        was not called for N). A size that is not a power of two (or is below 1) throws the vector
        exception and leaves the transform released; it never runs a smaller transform. */
    void setSize (int size);

    /** Frees the buffers; the next forward or inverse initialises again. */
    void release() noexcept;

    //==============================================================================
    // Transforms. They allocate only when the size changes (through setSize); at a steady size
    // they allocate nothing, take no lock and may run on the audio thread.

    /** Row c of input (N samples, N = input's sample count; setSize first when that differs)
        into row c of output (made unique first), for every input channel. output needs at least
        the input's channels and N / 2 + 1 samples, otherwise the size error is thrown. An input
        of 0 samples does nothing. */
    void forward (const Signal32& input, ComplexSignal32& output);

    /** forward for row channel of input only, into the same row of output: for callers that
        spread a frame's transforms over several blocks. */
    void forwardChannel (const Signal32& input, int channel, ComplexSignal32& output);

    /** A new spectrum of the input's channel count and N / 2 + 1 bins (allocates the result). */
    ComplexSignal32 forward (const Signal32& input);

    /** Row c of input (bins = input's sample count; setSize (2 bins - 2) first when bins differs
        from N / 2 + 1) back into row c of output (made unique first). output needs at least the
        input's channels and N samples, otherwise the size error is thrown. An input of 0 bins
        does nothing. */
    void inverse (const ComplexSignal32& input, Signal32& output);

    /** As inverse (the same result), without copying each row into the work buffer first: the
        transform works in input's rows and leaves them overwritten. For spectra that are scratch
        anyway. input and output must not share a buffer. */
    void inverseOverwritingInput (ComplexSignal32& input, Signal32& output);

    /** A new signal of the input's channel count and N samples (allocates the result). */
    Signal32 inverse (const ComplexSignal32& input);

    //==============================================================================
    bool isInitialised() const noexcept { return plan.isInitialised(); }

    /** N; 0 when not initialised. */
    int getSize() const noexcept { return plan.getLength(); }

    /** log2 N; 0 when not initialised. */
    int getOrder() const noexcept { return plan.isInitialised() ? plan.getOrder() : 0; }

    /** N / 2 + 1; 0 when not initialised. */
    int getNumBins() const noexcept { return plan.isInitialised() ? plan.getNumBins() : 0; }

private:
    void ensureSizeForBins (int numBins);

    /** Sizes the transform for input's samples and checks that output can take the bins (the
        size error otherwise); false for an input of no samples, which transforms to nothing. */
    bool readyForForward (const Signal32& input, const ComplexSignal32& output);

    /** Sizes the transform for input's bins and checks that output can take the samples (the
        size error otherwise); false for an input of no bins, which inverts to nothing. */
    bool readyForInverse (const ComplexSignal32& input, const Signal32& output);

    platform::RealFftPlan plan; // the cached transform and the work buffer of this object
};

} // namespace kelm::audio
