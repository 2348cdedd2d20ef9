/*
 * Splits each channel's copy at the ring's end, so no sample index needs wrapping.
 */
#include "engine/dsp/RingCopy.h"

#include "framework/signal/VectorOps.h"

#include <algorithm>

namespace kelm::audio
{

void copyFromRing (const Signal32& ring, int start, int count, int numChannels, Signal32& destination)
{
    // With 8 ring samples, start 6 and count 5, this is 2, leaving 3 for the front.
    const int firstRun = std::min (count, ring.getNumSamples() - start);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* const source = ring.getReadPointer (channel);
        float* const out = destination.getWritePointer (channel);
        copyFloats (source + start, out, firstRun);
        // The length is 0 when nothing wraps.
        copyFloats (source, out + firstRun, count - firstRun);
    }
}

} // namespace kelm::audio
