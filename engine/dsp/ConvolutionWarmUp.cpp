#include "engine/dsp/ConvolutionWarmUp.h"

namespace kelm::audio
{

void warmUpConvolution (FirFilter& filter, const ConvolutionUse& use)
{
    if (use.numChannels <= 0 || use.blockSize <= 0)
        return;

    if (use.primeLength > 0)
        filter.primeHistory (Signal32 (use.numChannels, use.primeLength, 0.0f));

    // Silence as long as the longest response and two of the largest partitions brings every
    // partition's queue to its steady length.
    const Signal32 silentBlock (use.numChannels, use.blockSize, 0.0f);
    const int blocks = (filter.getCoveredLength() + 2 * FirFilter::maximumPartitionSize) / use.blockSize + 2;
    for (int block = 0; block < blocks; ++block)
    {
        if (use.summed)
            filter.processSummed (silentBlock);
        else
            filter.process (silentBlock);
    }
    filter.reset();
}

} // namespace kelm::audio
