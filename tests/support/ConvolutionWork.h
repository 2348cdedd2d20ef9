#pragma once

#include "engine/dsp/FirFilter.h"

#include <cstdint>

namespace kelm::test
{

/** The most samples one block of blockSize can have a filter transform in a steady stream:
    every partition completing the frames of that block's own samples at once (each frame: a
    forward transform per channel and an inverse per result row, 2P samples each). Work beyond
    it in one block is work the block inherited. */
inline std::int64_t mostTransformedSamplesPerBlock (const audio::FirFilter& filter, int blockSize, bool summed)
{
    const int channels = filter.getNumChannels();
    const int rows = summed ? filter.getNumOutputs() : filter.getNumOutputs() * channels;
    std::int64_t samples = 0;
    for (const auto& partition : filter.getPartitions())
    {
        const int size = partition->getSize();
        samples += static_cast<std::int64_t> (blockSize / size + 1) * (channels + rows) * 2 * size;
    }
    return samples;
}

} // namespace kelm::test
