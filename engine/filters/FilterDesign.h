#pragma once

#include "engine/filters/IirCoefficients.h"
#include "framework/signal/Signal32.h"

namespace kelm::audio
{

// Second-order recursive designs from the audio-cookbook biquad formulas, handed over
// unnormalised (a0 as the formula gives it), and the analysis windows of the spectral reverb.
// Stateless; the designs allocate their two tap vectors, the windows their signal.
//
// Nothing is designed above 0.45 of the sample rate: a higher frequency designs at 0.45 x
// sampleRate, where the bilinear formulas still behave.

/** Low pass with resonance q: unity gain at DC, 0 at Nyquist, magnitude q at the corner. */
IirCoefficients designLowPass (double frequencyHz, double sampleRate, double q);

/** Low shelf of shelf slope 1: linear gain at DC, 1 at Nyquist, sqrt(gain) at the corner. */
IirCoefficients designLowShelf (double frequencyHz, double gain, double sampleRate);

/** High shelf of shelf slope 1: 1 at DC, linear gain at Nyquist, sqrt(gain) at the corner. */
IirCoefficients designHighShelf (double frequencyHz, double gain, double sampleRate);

/** The same three designs written into filter, whose tap vectors are reused: allocates nothing
    when they already hold three taps each (the audio thread redesigns this way). */
void designLowPass (double frequencyHz, double sampleRate, double q, IirCoefficients& filter);
void designLowShelf (double frequencyHz, double gain, double sampleRate, IirCoefficients& filter);
void designHighShelf (double frequencyHz, double gain, double sampleRate, IirCoefficients& filter);

//==============================================================================
/** 0.5 - 0.5 cos(phase), in double: the Hann window at a phase of its period (0 at 0 and 2 pi,
    1 at pi). The one formula behind every Hann-shaped curve; each caller forms the phase in its
    own order (the window below, periodic windows, half windows as fades). Any thread. */
double hannWindowAt (double phaseRadians);

/** 1 x length: w[i] = 0.5 - 0.5 cos(2 pi (i + 0.5) / length), computed in double. The half-sample
    offset makes the window symmetric with no zero at either end. */
Signal32 makeHannWindow (int length);

/** numChannels x length: the square root of the Hann window above in every channel, so that
    analysis and synthesis windows together make a Hann window. */
Signal32 makeSqrtHannWindow (int numChannels, int length);

} // namespace kelm::audio
