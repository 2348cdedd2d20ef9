#pragma once

#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"

#include <complex>

namespace kelm::audio
{

/** The real fast Fourier transform of a power-of-two size N (at least 4) in two halves that may
    run at different times, so that no one call carries a whole transform of N points.

    Forward by decimation in time: the first half splits the input into its even and odd samples
    and transforms the even ones (N / 2 points); the second transforms the odd ones and combines
    the two into X[k] = E[k] + W^k O[k] (W = exp (-2 pi i / N)), the bins above N / 4 from the
    conjugate symmetry of E and O. The inverse is the mirror: the first half splits the spectrum
    into the even and the odd outputs' half-size spectra and inverts the even one, the second
    inverts the odd one and interleaves the two. Neither direction scales, as with RealFft: the
    results equal the whole transform's to float rounding.

    The object holds one transform in progress: each half reads only what the previous half of
    the same direction left in the object, so the caller's input may change between the halves.
    Used by one thread at a time; not copyable. */
class HalvedRealFft
{
public:
    HalvedRealFft() = default;
    HalvedRealFft (HalvedRealFft&&) noexcept = default;
    HalvedRealFft& operator= (HalvedRealFft&&) noexcept = default;
    HalvedRealFft (const HalvedRealFft&) = delete;
    HalvedRealFft& operator= (const HalvedRealFft&) = delete;

    /** Prepare time; allocates and fills the plan cache for N / 2 (takes the planner lock).
        Makes this a transform of size N and computes its twiddles. A size that is not a power of
        two from 4 on throws the vector exception and leaves the object released. */
    void setSize (int size);

    /** N; 0 before setSize. */
    int getSize() const noexcept { return size; }

    /** N / 2 + 1: the spectrum's bins. */
    int getNumBins() const noexcept { return size > 0 ? size / 2 + 1 : 0; }

    //==============================================================================
    // The halves. Any thread (the audio thread included) once sized: they allocate nothing and
    // take no lock. The caller's samples and bins need no particular alignment: the halves work
    // in the object's aligned buffers.

    /** First half of the forward transform of N samples at input. */
    void forwardFirstHalf (const float* input);

    /** Second half: the N / 2 + 1 bins of the input given to forwardFirstHalf into output. */
    void forwardSecondHalf (std::complex<float>* output);

    /** First half of the inverse transform of the N / 2 + 1 bins at input. */
    void inverseFirstHalf (const std::complex<float>* input);

    /** Second half: the N samples of the spectrum given to inverseFirstHalf into output. */
    void inverseSecondHalf (float* output);

private:
    int size = 0;                  // N
    platform::RealFftPlan halfPlan; // the transform of N / 2 points
    platform::AlignedArray<float> evenSamples; // N / 2
    platform::AlignedArray<float> oddSamples;  // N / 2
    platform::AlignedArray<std::complex<float>> evenBins; // N / 4 + 1
    platform::AlignedArray<std::complex<float>> oddBins;  // N / 4 + 1
    platform::AlignedArray<std::complex<float>> twiddles; // W^k for k = 0 ... N / 4
};

} // namespace kelm::audio
