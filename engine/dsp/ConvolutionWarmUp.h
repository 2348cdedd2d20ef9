#pragma once

#include "engine/dsp/FirFilter.h"

namespace kelm::audio
{

/** How a filter about to be handed to the audio thread will be run there. */
struct ConvolutionUse
{
    int numChannels;  // input channels of each block
    int blockSize;    // samples of the blocks it will be given
    int primeLength;  // the longest input it will be primed with (FirFilter::primeHistory)
    bool summed;      // run with processSummed rather than process
};

/** Runs silence through filter the way use describes (primed once, then blocks until every
    queue has its steady length), and resets it, so that on the audio thread priming it and
    processing such blocks grow nothing: the first blocks of a new size and a longer priming
    would otherwise allocate there. The result is unchanged: silence leaves nothing behind.
    Off the audio thread, on a filter nobody renders with; allocates. */
void warmUpConvolution (FirFilter& filter, const ConvolutionUse& use);

} // namespace kelm::audio
