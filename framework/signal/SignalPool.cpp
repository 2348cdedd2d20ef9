#include "framework/signal/SignalPool.h"

#include <algorithm>

namespace kelm::audio
{

void SignalPool::prepare (int count, int numChannels, int numSamples, int maximumCount)
{
    signals.clear();
    next = 0;
    signals.reserve (static_cast<std::size_t> (std::max ({ count, maximumCount, 0 })));
    for (int index = 0; index < count; ++index)
        signals.emplace_back (std::max (numChannels, 0), std::max (numSamples, 0));
}

Signal32& SignalPool::acquire (int numChannels, int numSamples)
{
    // Signals come back from a queue in the order they went in, so the search starts after the
    // signal handed out last. A free buffer that already has the room comes first: a request
    // larger than a block (a reset's) finds the buffer that took it last time. Only a block
    // beyond the prepared size, or more buffers held elsewhere than the pool has, grows one.
    for (const bool needRoom : { true, false })
    {
        for (std::size_t tried = 0; tried < signals.size(); ++tried)
        {
            auto& signal = signals[(next + tried) % signals.size()];
            if (isFree (signal) && (! needRoom || canHold (signal, numChannels, numSamples)))
            {
                next = (next + tried + 1) % signals.size();
                signal.setSize (numChannels, numSamples);
                return signal;
            }
        }
    }

    signals.emplace_back (numChannels, numSamples);
    next = 0;
    return signals.back();
}

void SignalPool::release() noexcept
{
    for (auto& signal : signals)
        signal = Signal32();
}

bool SignalPool::isFree (const Signal32& signal) noexcept
{
    // Only this pool can hand out new shares, so a count of one cannot rise behind our back.
    return signal.getData() == nullptr || signal.getData().use_count() == 1;
}

bool SignalPool::canHold (const Signal32& signal, int numChannels, int numSamples) noexcept
{
    const auto& data = signal.getData();
    if (data == nullptr)
        return numChannels <= 0 || numSamples <= 0;
    return data->getNumChannels() >= numChannels && data->getNumSamples() >= numSamples;
}

} // namespace kelm::audio
