#include "engine/filters/IirFilterBank64.h"

#include "framework/signal/VectorError.h"

#include <algorithm>

namespace kelm::audio
{

void IirFilterBank64::setFilter (int newNumChannels, const IirCoefficients& coefficients)
{
    coefficients.check();
    newNumChannels = std::max (newNumChannels, 0);
    const int newOrder = coefficients.getOrder();
    coefficients.fillTaps (taps);

    if (newNumChannels != numChannels || newOrder != order || filters.empty())
    {
        rebuild (newNumChannels, newOrder);
    }
    else
    {
        // Same shape: each channel parks its memory, takes the new taps and gets the memory back.
        // All channels share the taps, so an a0 of 0 fails at the first channel, before any change.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& filter = filters[static_cast<std::size_t> (channel)];
            double* const savedDelayLine = delayLines.getWritePointer (channel); // null for order 0
            checkVectorStatus (filter.getDelayLine (savedDelayLine));
            checkVectorStatus (filter.initialise (taps.data(), order, savedDelayLine));
        }
    }
    b.assign (coefficients.b.begin(), coefficients.b.end());
    a.assign (coefficients.a.begin(), coefficients.a.end());
}

void IirFilterBank64::rebuild (int newNumChannels, int newOrder)
{
    // Built aside, so that a failure leaves the old bank running.
    std::vector<platform::IirFilter64> newFilters (static_cast<std::size_t> (newNumChannels));
    for (auto& filter : newFilters)
        checkVectorStatus (filter.initialise (taps.data(), newOrder, nullptr));

    filters = std::move (newFilters);
    delayLines = Signal64 (newNumChannels, newOrder, 0.0);
    order = newOrder;
    numChannels = newNumChannels;
}

void IirFilterBank64::reset()
{
    for (auto& filter : filters)
        checkVectorStatus (filter.setDelayLine (nullptr));
}

//==============================================================================
void IirFilterBank64::process (const Signal64& input, Signal64& output)
{
    const int count = input.getNumSamples();
    if (count <= 0)
        return;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The write pointer first: when input is output, the read pointer then sees the same
        // private buffer.
        double* const dest = output.getWritePointer (channel);
        checkVectorStatus (filters[static_cast<std::size_t> (channel)].filter (input.getReadPointer (channel), dest, count));
    }
}

Signal64 IirFilterBank64::process (const Signal64& input)
{
    if (input.isEmpty())
        return {};
    Signal64 result (numChannels, input.getNumSamples());
    process (input, result);
    return result;
}

} // namespace kelm::audio
