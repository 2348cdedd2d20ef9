#pragma once

#include "framework/signal/Signal32.h"

namespace kelm::audio
{

/** A multichannel block of double samples, for the double-precision filters and the sample-rate
    conversion. Follows every rule of Signal32 (shared buffer, copy on write, setSize reuse);
    rows are padded to multiples of 8 doubles. */
class Signal64 : public SignalBase<double>
{
public:
    /** Empty: no channels, no samples, no buffer. */
    Signal64() = default;

    /** A new unshared buffer of exactly that size; samples not cleared. Allocates. */
    Signal64 (int numChannels, int numSamples);

    /** As above, then every sample of every channel set to value. Allocates. */
    Signal64 (int numChannels, int numSamples, double value);

    /** The same counts in single precision, every sample rounded to the nearest float. */
    Signal32 toSignal32() const;
};

} // namespace kelm::audio
