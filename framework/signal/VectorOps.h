#pragma once

#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/Signal32.h"
#include "platform/dsp/ToneGenerator.h"

#include <complex>

namespace kelm::audio
{

// Operations on raw ranges and on whole signals. Each calls the vector library once per row (or
// once for a raw range) and throws std::runtime_error ("IPP exception: " and the status text) on
// an error status; warnings are ignored. Raw-range operations do nothing for counts of 0 or less
// unless stated otherwise.

//==============================================================================
/** dest[i] = 0 for i < count. */
void zeroFloats (float* dest, int count);

/** Copies count floats; the ranges may overlap. */
void copyFloats (const float* source, float* dest, int count);

/** Copies count doubles; the ranges may overlap. */
void copyDoubles (const double* source, double* dest, int count);

/** dest[i] = a[i] * b[i]. */
void multiplyFloats (const float* a, const float* b, float* dest, int count);

/** The largest element; a count of 0 or less throws the size error. */
float findMaximum (const float* source, int count);

/** dest[n] = magnitude * cos(2 pi frequency n + phase), frequency in cycles per sample
    (0 <= frequency < 0.5, otherwise the library's tone error is thrown). The phase is first
    brought into [0, 2 pi) by whole turns; a magnitude of 0 or less gives zeros. */
void generateTone (float magnitude, float frequency, float phase, float* dest, int count);

//==============================================================================
/** destination takes source's channel and sample counts and a copy of its samples, in
    destination's own buffer (allocating only when that is too small, see Signal32::setSize), so
    that a work signal sized at prepare can be refilled on the audio thread. */
void copySignal (const Signal32& source, Signal32& destination);

/** A new signal: every sample times gain. */
Signal32 operator* (float gain, const Signal32& signal);

/** A copy in which every sample greater than level is level. */
Signal32 clipAbove (const Signal32& signal, float level);

/** A copy in which every sample less than level is level. */
Signal32 clipBelow (const Signal32& signal, float level);

/** A new complex signal of magnitude's counts: magnitude * (cos phase + i sin phase). */
ComplexSignal32 polarToComplex (const Signal32& magnitude, const Signal32& phase);

/** One channel of numSamples samples, each value. */
ComplexSignal32 makeComplexConstant (int numSamples, std::complex<float> value);

/** A raised-cosine ramp in every channel: sample n is
    startValue + (endValue - startValue) * (1 - cos(pi n / numSamples)) / 2, starting exactly at
    startValue and stopping one step short of endValue (which the sample after the fade reaches).
    A fade of 1 sample holds startValue, so a fade-out and a fade-in of the same length sum to 1
    at every sample at any length; 0 samples give an empty signal of numChannels channels. */
Signal32 makeRaisedCosineFade (int numChannels, int numSamples, float startValue, float endValue);

/** The same ramp written into one row of numSamples floats, allocating nothing. */
void fillRaisedCosineFade (float* dest, int numSamples, float startValue, float endValue);

/** The crossfade of two raised-cosine fades of one length, from 1 to 0 and from 0 to 1, one
    sample at a time: with t the next value, sample n of the fade-out is 0.5f - t and of the
    fade-in 0.5f + t, bit for bit what fillRaisedCosineFade writes for them. Constant work per
    sample and no allocation, so that a long crossfade can be taken a block at a time. */
class CrossfadeTone
{
public:
    /** A fade of length samples (below 2, as by default: the fades hold 1 and 0), from its
        sample 0. */
    CrossfadeTone() = default;
    explicit CrossfadeTone (int length) noexcept;

    float next() noexcept;

private:
    platform::CosineToneCursor tone;
    bool holds = true;
};

} // namespace kelm::audio
