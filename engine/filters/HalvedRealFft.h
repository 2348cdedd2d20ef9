#pragma once

#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"

#include <complex>
#include <memory>

namespace kelm::audio
{

/** The real fast Fourier transform of a power-of-two size N in two halves that may run at
    different times, so that no one call carries a whole transform of N points; each half may
    itself go in halves again (levels), so that the transform goes in 2, 4, ... steps, each about
    a transform of N / 2, N / 4, ... points.

    Forward by decimation in time: the first half splits the input into its even and odd samples
    and transforms the even ones (N / 2 points); the second transforms the odd ones and combines
    the two into X[k] = E[k] + W^k O[k] (W = exp (-2 pi i / N)), the bins above N / 4 from the
    conjugate symmetry of E and O. The inverse is the mirror: the first half splits the spectrum
    into the even and the odd outputs' half-size spectra and inverts the even one, the second
    inverts the odd one and interleaves the two. With more levels, each transform of N / 2
    points is such a transform in halves itself. Neither direction scales, as with RealFft: the
    results equal the whole transform's to float rounding.

    The object holds one transform in progress: each step reads only what the previous steps of
    the same direction left in the object, so the caller's input may change between the steps.
    Used by one thread at a time; not copyable. */
class HalvedRealFft
{
public:
    HalvedRealFft() = default;
    HalvedRealFft (HalvedRealFft&&) noexcept = default;
    HalvedRealFft& operator= (HalvedRealFft&&) noexcept = default;
    HalvedRealFft (const HalvedRealFft&) = delete;
    HalvedRealFft& operator= (const HalvedRealFft&) = delete;

    /** Prepare time; allocates and fills the plan cache for N / 2^levels (takes the planner
        lock). Makes this a transform of size N in 2^levels steps (levels from 1) and computes
        its twiddles. A size that is not a power of two, or too small for the levels (N / 2^levels
        at least 2), or levels below 1 throw the vector exception and leave the object released. */
    void setSize (int size, int levels = 1);

    /** N; 0 before setSize. */
    int getSize() const noexcept { return size; }

    /** N / 2 + 1: the spectrum's bins. */
    int getNumBins() const noexcept { return size > 0 ? size / 2 + 1 : 0; }

    /** 2^levels: the steps of a transform; 0 before setSize. */
    int getNumSteps() const noexcept { return size > 0 ? 2 * stepsPerHalf() : 0; }

    //==============================================================================
    // The steps. Any thread (the audio thread included) once sized: they allocate nothing and
    // take no lock. The caller's samples and bins need no particular alignment: the steps work
    // in the object's aligned buffers. Steps 0 to getNumSteps() - 1 of a direction go in order.

    /** Step of the forward transform of the N samples at input into the N / 2 + 1 bins at
        output: step 0 reads the input (the others ignore it), the last step writes the output
        (the others leave it alone). */
    void forwardStep (int step, const float* input, std::complex<float>* output);

    /** Step of the inverse transform of the N / 2 + 1 bins at input into the N samples at
        output, as forwardStep: step 0 reads the input, the last step writes the output. */
    void inverseStep (int step, const std::complex<float>* input, float* output);

private:
    /** The steps of each half: 1 where a half is one transform of N / 2 points. */
    int stepsPerHalf() const noexcept { return halvedHalf != nullptr ? halvedHalf->getNumSteps() : 1; }
    /** Step of the forward transform of N / 2 samples into N / 4 + 1 bins (both the object's). */
    void forwardHalfStep (int step, const float* samples, std::complex<float>* bins);
    /** Step of the inverse transform of N / 4 + 1 bins (the object's; overwritten) into N / 2 samples. */
    void inverseHalfStep (int step, std::complex<float>* bins, float* samples);

    int size = 0;                                         // N
    platform::RealFftPlan halfPlan;                       // the transform of N / 2 points, where the halves are whole
    std::unique_ptr<HalvedRealFft> halvedHalf;            // the transform of N / 2 points in halves of its own (more levels)
    platform::AlignedArray<float> evenSamples;            // N / 2
    platform::AlignedArray<float> oddSamples;             // N / 2
    platform::AlignedArray<std::complex<float>> evenBins; // N / 4 + 1
    platform::AlignedArray<std::complex<float>> oddBins;  // N / 4 + 1
    platform::AlignedArray<std::complex<float>> twiddles; // W^k for k = 0 ... N / 4
};

} // namespace kelm::audio
