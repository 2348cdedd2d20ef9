#pragma once

#include "framework/signal/Signal32.h"
#include "platform/dsp/GaussianRandom.h"

namespace kelm::audio
{

/** Multichannel Gaussian noise of mean 0 with a chosen correlation between the channels: the
    noise of the early reflections, the Vivid Hall synthesis, the modulation source and the
    random-phase design.

    With correlation rho every channel has the set variance and every pair of channels, the
    first included, shares the fraction rho of it (their correlation coefficient is rho). The
    sequence depends only on the seed and the set-up: two generators set up alike produce the
    same samples, and setting a generator up again restarts its sequence.

    setGaussian allocates nothing; fill allocates nothing and may run on the audio thread;
    generate allocates its result. One thread at a time; not copyable. */
class NoiseGenerator
{
public:
    /** No channels: set the generator up with setGaussian before it produces anything. */
    NoiseGenerator() = default;
    virtual ~NoiseGenerator() = default;

    NoiseGenerator (NoiseGenerator&&) noexcept = default;
    NoiseGenerator& operator= (NoiseGenerator&&) noexcept = default;
    NoiseGenerator (const NoiseGenerator&) = delete;
    NoiseGenerator& operator= (const NoiseGenerator&) = delete;

    //==============================================================================
    /** Stores the channel count and the correlation (clamped to [0, 1]) and restarts the
        Gaussian sequence of mean 0, the given deviation and seed. A negative or non-finite
        deviation throws the vector exception and leaves the generator as it was. */
    void setGaussian (int numChannels, float standardDeviation, float correlation, unsigned int seed);

    //==============================================================================
    /** Writes the next samples into the first getNumChannels() rows of output, output's sample
        count of each. output needs at least that many channels (a missing row throws the
        null-pointer error); no channels set up writes nothing. */
    void fill (Signal32& output);

    /** A new signal of getNumChannels() x numSamples, filled as by fill. Allocates. */
    Signal32 generate (int numSamples);

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }
    float getCorrelation() const noexcept { return correlation; }

private:
    /** row[i] = sharedWeight * row[i] + ownWeight * (a new Gaussian sample), for i < count. */
    void mixInFreshNoise (float* row, int count, float sharedWeight, float ownWeight);

    int numChannels = 0;
    float correlation = 0.0f;
    platform::GaussianRandom generator;
};

} // namespace kelm::audio
