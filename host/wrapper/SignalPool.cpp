#include "host/wrapper/SignalPool.h"

#include <algorithm>

namespace kelm
{

void SignalPool::prepare (int count, int numChannels, int numSamples, int maximumCount)
{
    signals.clear();
    signals.reserve (static_cast<std::size_t> (std::max ({ count, maximumCount, 0 })));
    for (int index = 0; index < count; ++index)
        signals.emplace_back (std::max (numChannels, 0), std::max (numSamples, 0));
}

audio::Signal32& SignalPool::acquire (int numChannels, int numSamples)
{
    for (auto& signal : signals)
    {
        if (isFree (signal) && canHold (signal, numChannels, numSamples))
        {
            signal.setSize (numChannels, numSamples);
            return signal;
        }
    }

    // Nothing fits: grow a free buffer, or add one. Only a block beyond the prepared size, or
    // more buffers held elsewhere than the pool was prepared for, gets here.
    for (auto& signal : signals)
    {
        if (isFree (signal))
        {
            signal = audio::Signal32 (numChannels, numSamples);
            return signal;
        }
    }

    signals.emplace_back (numChannels, numSamples);
    return signals.back();
}

void SignalPool::release() noexcept
{
    for (auto& signal : signals)
        signal = audio::Signal32();
}

bool SignalPool::isFree (const audio::Signal32& signal) noexcept
{
    // Only this pool can hand out new shares, so a count of one cannot rise behind our back.
    return signal.getData() == nullptr || signal.getData().use_count() == 1;
}

bool SignalPool::canHold (const audio::Signal32& signal, int numChannels, int numSamples) noexcept
{
    const auto& data = signal.getData();
    if (data == nullptr)
        return numChannels <= 0 || numSamples <= 0;
    return data->getNumChannels() >= numChannels && data->getNumSamples() >= numSamples;
}

} // namespace kelm
