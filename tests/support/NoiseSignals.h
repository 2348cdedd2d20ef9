#pragma once

#include "framework/signal/Signal32.h"
#include "framework/signal/Signal64.h"
#include "tests/support/TestNoise.h"

namespace kelm::test
{

// Signals of seeded white noise (see TestNoise): every channel is drawn in full before the next.

/** Overwrites every sample of the signal with uniform noise in [-amplitude, amplitude) drawn from
    noise. Allocates only to make a shared buffer the signal's own (see getWritePointer). */
void fillWithNoise (audio::Signal32& signal, TestNoise& noise, float amplitude);

/** numChannels x numSamples of uniform noise in [-amplitude, amplitude) from the seed. */
audio::Signal32 makeNoise (int numChannels, int numSamples, float amplitude, unsigned seed);

/** makeNoise in double precision. */
audio::Signal64 makeNoise64 (int numChannels, int numSamples, double amplitude, unsigned seed);

/** numChannels x numSamples of Gaussian noise with mean 0 and the given standard deviation. */
audio::Signal32 makeGaussianNoise (int numChannels, int numSamples, float deviation, unsigned seed);

} // namespace kelm::test
