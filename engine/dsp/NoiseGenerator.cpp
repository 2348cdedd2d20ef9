#include "engine/dsp/NoiseGenerator.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

void NoiseGenerator::setGaussian (int newNumChannels, float standardDeviation, float newCorrelation, unsigned int seed)
{
    checkVectorStatus (generator.initialise (0.0f, standardDeviation, seed));
    numChannels = std::max (newNumChannels, 0);
    // Outside [0, 1] the mixing weights below would be roots of negative numbers.
    correlation = std::isnan (newCorrelation) ? 0.0f : std::clamp (newCorrelation, 0.0f, 1.0f);
}

void NoiseGenerator::fill (Signal32& output)
{
    const int count = output.getNumSamples();
    if (numChannels <= 0 || count <= 0)
        return;

    // Row 0 first holds the component all rows share (with correlation 0 it is simply row 0).
    float* const shared = output.getWritePointer (0);
    checkVectorStatus (generator.fill (shared, count));

    if (correlation >= 1.0f)
    {
        for (int channel = 1; channel < numChannels; ++channel)
            copyFloats (shared, output.getWritePointer (channel), count);
        return;
    }

    // Each row is sqrt(rho) x shared + sqrt(1 - rho) x its own noise: the variance stays, and
    // any two rows share the fraction rho of it. Row 0 gets its own noise last, so that the
    // shared component is still there while the other rows take it.
    const float sharedWeight = std::sqrt (correlation);
    const float ownWeight = std::sqrt (1.0f - correlation);
    for (int channel = 1; channel < numChannels; ++channel)
    {
        float* const row = output.getWritePointer (channel);
        checkVectorStatus (generator.fill (row, count));
        if (correlation > 0.0f)
            for (int i = 0; i < count; ++i)
                row[i] = sharedWeight * shared[i] + ownWeight * row[i];
    }
    if (correlation > 0.0f)
        mixInFreshNoise (shared, count, sharedWeight, ownWeight);
}

Signal32 NoiseGenerator::generate (int numSamples)
{
    Signal32 result (numChannels, std::max (numSamples, 0));
    fill (result);
    return result;
}

void NoiseGenerator::mixInFreshNoise (float* row, int count, float sharedWeight, float ownWeight)
{
    // Drawn in small pieces on the stack, so that fill needs no work buffer.
    constexpr int pieceLength = 64;
    float fresh[pieceLength];
    for (int start = 0; start < count; start += pieceLength)
    {
        const int piece = std::min (pieceLength, count - start);
        checkVectorStatus (generator.fill (fresh, piece));
        for (int i = 0; i < piece; ++i)
            row[start + i] = sharedWeight * row[start + i] + ownWeight * fresh[i];
    }
}

} // namespace kelm::audio
