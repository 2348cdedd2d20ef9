/*
 * Builds each destination channel in turn by clearing its row and adding the weighted source
 * channels to it, so destination must not share samples with source.
 */
#include "engine/dsp/ChannelMatrix.h"

#include "framework/signal/VectorOps.h"

#include <cstddef>

namespace kelm::audio
{

void mixThroughMatrix (const Signal32& source, const std::vector<float>& weights, MatrixOrder order, int numDestinations,
                       Signal32& destination)
{
    const int numSources = source.getNumChannels();
    const int numSamples = source.getNumSamples();
    const auto weightAt = [&] (int to, int from)
    {
        // With 2 sources and 3 destinations, the weight from source 0 to destination 1 sits at 1 *
        // 2 + 0 = 2, or at 0 * 3 + 1 = 1 in source-major order.
        const int index = order == MatrixOrder::destinationMajor ? to * numSources + from : from * numDestinations + to;
        return weights[static_cast<std::size_t> (index)];
    };

    destination.setSize (numDestinations, numSamples);
    for (int to = 0; to < numDestinations; ++to)
    {
        float* const row = destination.getWritePointer (to);
        zeroFloats (row, numSamples);
        for (int from = 0; from < numSources; ++from)
        {
            const float weight = weightAt (to, from);
            // The negated test also skips a NaN weight, which weight <= 0 would let through.
            if (! (weight > 0.0f))
                continue;
            const float* const input = source.getReadPointer (from);
            for (int i = 0; i < numSamples; ++i)
                row[i] += weight * input[i];
        }
    }
}

} // namespace kelm::audio
