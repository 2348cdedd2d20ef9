#pragma once

#include <cstdint>

namespace kelm
{

/** 10^(decibels / 20), computed in the argument's precision (callers keep the precision their
    results were tuned with: the float form differs from the double one in the last bit). */
float decibelsToGain (float decibels);
double decibelsToGain (double decibels);

/** 20 log10(gain), computed in the argument's precision: minus infinity for 0, NaN for negative
    gains. */
float gainToDecibels (float gain);
double gainToDecibels (double gain);

/** The gain reached after time by a decay that falls by 60 dB over decayTime (same unit),
    computed in double. */
float decayGain (float decayTime, float time);
double decayGain (double decayTime, double time);

/** The smallest power of two that is at least n; 1 for n <= 1. Defined for n up to 2^30. */
int nextPowerOfTwo (int n);

/** The power of two nearest to n; the lower one on a tie (0 for n = 0). */
int nearestPowerOfTwo (int n);

/** floor(log2 n) for n >= 1; 0 for n <= 1. */
int floorLog2 (int n);

/** The phase moved by a whole number of turns into [-pi, pi]. */
float wrapPhase (float phase);

/** x rounded to the nearest integer, halves away from zero. */
std::int64_t roundHalfAwayFromZero (double x);

} // namespace kelm
