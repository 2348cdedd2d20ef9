/*
 * Sizes the history and its hand-over buffer alike, then copies the newest samples into that one
 * reused buffer.
 */
#include "engine/dsp/PrimingHistory.h"

namespace kelm::audio
{

void PrimingHistory::allocate (int numChannels, int capacity)
{
    history.allocate (numChannels, capacity);
    handOver.setSize (numChannels, capacity);
}

const Signal32& PrimingHistory::newest (int count)
{
    history.copyNewest (count, handOver);
    return handOver;
}

} // namespace kelm::audio
