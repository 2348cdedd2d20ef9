#pragma once

#include "framework/signal/VectorError.h"

namespace kelm::audio
{

/** A new signal of type Result with source's channel and sample counts whose rows come from
    writeRow (sourceRow, resultRow, numSamples), one vector-library call per row, each status
    checked (checkVectorStatus: an error throws std::runtime_error). An empty source gives an
    empty result of its channel count. Any thread; allocates the result. */
template <typename Result, typename Source, typename WriteRow>
Result transformRows (const Source& source, WriteRow writeRow)
{
    Result result (source.getNumChannels(), source.getNumSamples());
    if (source.getNumSamples() > 0)
        for (int channel = 0; channel < source.getNumChannels(); ++channel)
            checkVectorStatus (writeRow (source.getReadPointer (channel), result.getWritePointer (channel), source.getNumSamples()));
    return result;
}

} // namespace kelm::audio
