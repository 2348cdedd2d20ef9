/*
 * Fills signals channel by channel from one seeded generator, so the channels continue a single
 * sequence instead of repeating each other.
 */
#include "tests/support/NoiseSignals.h"

namespace kelm::test
{

// The generator belongs to the caller and moves on with each fill, so two fills in a row continue
// its sequence.
void fillWithNoise (audio::Signal32& signal, TestNoise& noise, float amplitude)
{
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        noise.fillUniform (signal.getWritePointer (channel), signal.getNumSamples(), amplitude);
}

audio::Signal32 makeNoise (int numChannels, int numSamples, float amplitude, unsigned seed)
{
    TestNoise noise (seed);
    audio::Signal32 signal (numChannels, numSamples);
    fillWithNoise (signal, noise, amplitude);
    return signal;
}

audio::Signal64 makeNoise64 (int numChannels, int numSamples, double amplitude, unsigned seed)
{
    TestNoise noise (seed);
    audio::Signal64 signal (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        noise.fillUniform (signal.getWritePointer (channel), numSamples, amplitude);
    return signal;
}

audio::Signal32 makeGaussianNoise (int numChannels, int numSamples, float deviation, unsigned seed)
{
    TestNoise noise (seed);
    audio::Signal32 signal (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const samples = signal.getWritePointer (channel);
        // One draw per sample: with 100 samples, the second channel starts at the 101st draw, so
        // another length changes every channel after the first.
        for (int n = 0; n < numSamples; ++n)
            samples[n] = noise.gaussian (deviation);
    }
    return signal;
}

} // namespace kelm::test
