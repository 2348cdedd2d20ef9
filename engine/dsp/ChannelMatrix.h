#pragma once

#include "framework/signal/Signal32.h"

#include <vector>

namespace kelm::audio
{

/** How the weights of a routing matrix lie in one array. */
enum class MatrixOrder
{
    destinationMajor, // weights[destination x numSources + source]
    sourceMajor       // weights[source x numDestinations + destination]
};

/** destination = the channels of source routed through a weight matrix: each of the
    numDestinations channels is the sum, taken in source channel order, of weight x source
    channel over the weights above 0 (a weight of 0 or less routes nothing). weights holds
    numDestinations x source.getNumChannels() values in the given order. destination takes
    source's length and is written in its own buffer, allocating only when it is too small.
    Any thread (the audio thread included); allocates nothing once destination is large enough. */
void mixThroughMatrix (const Signal32& source, const std::vector<float>& weights, MatrixOrder order, int numDestinations,
                       Signal32& destination);

} // namespace kelm::audio
