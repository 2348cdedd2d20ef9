#pragma once

#include "framework/signal/Signal32.h"

#include <complex>

namespace kelm::audio
{

/** A multichannel block of complex float samples: the spectra of the real transform. Follows
    every rule of Signal32 (shared buffer, copy on write, setSize reuse); rows are padded to
    multiples of 8 complex values. */
class ComplexSignal32 : public SignalBase<std::complex<float>>
{
public:
    /** Empty: no channels, no samples, no buffer. */
    ComplexSignal32() = default;

    /** A new unshared buffer of exactly that size; samples not cleared. Allocates. */
    ComplexSignal32 (int numChannels, int numSamples);

    /** A new real signal of the same counts: |z| per sample. */
    Signal32 getMagnitude() const;

    /** A new real signal of the same counts: atan2(imaginary, real) per sample, in radians. */
    Signal32 getPhase() const;
};

} // namespace kelm::audio
