#include "engine/dsp/SignalChunkPool.h"

namespace kelm::audio
{

Signal32& SignalChunkPool::acquire (int numChannels, int numSamples)
{
    // Chunks leave the queues in the order they entered, so the search starts after the chunk
    // handed out last. A free chunk whose buffer already holds the size comes first: a reset
    // asks for more than a block, and the chunk that took it last time still has the room.
    const auto isFree = [] (const Signal32& chunk) { return chunk.getData() == nullptr || chunk.getData().use_count() == 1; };
    const auto holds = [=] (const Signal32& chunk)
    {
        return chunk.getData() != nullptr && chunk.getData()->getNumChannels() >= numChannels
               && chunk.getData()->getNumSamples() >= numSamples;
    };
    for (const bool needRoom : { true, false })
    {
        for (std::size_t tried = 0; tried < chunks.size(); ++tried)
        {
            auto& chunk = chunks[(next + tried) % chunks.size()];
            if (isFree (chunk) && (! needRoom || holds (chunk)))
            {
                next = (next + tried + 1) % chunks.size();
                chunk.setSize (numChannels, numSamples);
                return chunk;
            }
        }
    }
    chunks.emplace_back (numChannels, numSamples);
    next = 0;
    return chunks.back();
}

} // namespace kelm::audio
