/*
 * Runs one float filter per channel and lets its coefficients be swapped while the filter memory
 * carries on. The three setters wrap their argument in a callable that maps a channel to its
 * record, and hand it to rebuild or update. Update retunes in place while the channel count and
 * orders match and otherwise falls back to rebuild, which starts from zeroed memory. Live memory
 * sits in the filters; delayLines only holds it during a retune.
 */
#include "engine/filters/IirFilterBank.h"

#include "framework/signal/VectorError.h"

#include <algorithm>

namespace kelm::audio
{

std::vector<float> IirFilterBank::makeTaps (const IirCoefficients& filter)
{
    filter.check();
    std::vector<float> result;
    filter.fillTaps (result);
    return result;
}

//==============================================================================
template <typename FilterOf>
void IirFilterBank::rebuild (int count, FilterOf filterOf)
{
    count = std::max (count, 0);
    int newMaximumOrder = 0;
    for (int channel = 0; channel < count; ++channel)
    {
        // Records are checked before anything is built, and the widest order sets the row length
        // of the delay lines: orders 2 and 4 give rows of 4.
        filterOf (channel).check();
        newMaximumOrder = std::max (newMaximumOrder, filterOf (channel).getOrder());
    }

    // Build the new bank aside, so that a failure leaves the old one running.
    std::vector<IirCoefficients> newCoefficients;
    std::vector<platform::IirFilter32> newFilters (static_cast<std::size_t> (count));
    Signal32 newDelayLines (count, newMaximumOrder, 0.0f);
    std::vector<float> channelTaps;
    newCoefficients.reserve (static_cast<std::size_t> (count));
    for (int channel = 0; channel < count; ++channel)
    {
        const IirCoefficients& filter = filterOf (channel);
        filter.fillTaps (channelTaps);
        // A null delay line starts the channel from silence. A failure here, such as a0 = 0,
        // throws while the members are still untouched.
        checkVectorStatus (
            newFilters[static_cast<std::size_t> (channel)].initialise (channelTaps.data(), filter.getOrder(), nullptr));
        newCoefficients.push_back (filter);
    }

    coefficients = std::move (newCoefficients);
    filters = std::move (newFilters);
    delayLines = std::move (newDelayLines);
    // The buffer has already held the longest tap set (10 values for order 4), so later retunes at
    // these orders fit its capacity.
    taps = std::move (channelTaps);
    maximumOrder = newMaximumOrder;
    numChannels = count;
}

template <typename FilterOf>
void IirFilterBank::update (int count, FilterOf filterOf)
{
    bool sameShape = (count == numChannels);
    // Stops at the first order that differs, leaving later records unchecked; rebuild then checks
    // them all.
    for (int channel = 0; sameShape && channel < count; ++channel)
    {
        filterOf (channel).check();
        sameShape = filterOf (channel).getOrder() == filters[static_cast<std::size_t> (channel)].getOrder();
    }
    if (! sameShape)
    {
        rebuild (count, filterOf);
        return;
    }

    for (int channel = 0; channel < count; ++channel)
    {
        const IirCoefficients& filter = filterOf (channel);
        auto& channelFilter = filters[static_cast<std::size_t> (channel)];
        float* savedDelayLine = delayLines.getWritePointer (channel); // null when every order is 0
        // The memory must be read out before initialise, which replaces the taps and takes the
        // saved values back.
        checkVectorStatus (channelFilter.getDelayLine (savedDelayLine));
        filter.fillTaps (taps);
        checkVectorStatus (channelFilter.initialise (taps.data(), filter.getOrder(), savedDelayLine));
        // Equal orders mean equal vector lengths, so this copy reuses the storage already there.
        coefficients[static_cast<std::size_t> (channel)] = filter;
    }
}

void IirFilterBank::setFilters (const std::vector<IirCoefficients>& newFilters)
{
    rebuild (static_cast<int> (newFilters.size()),
             [&] (int channel) -> const IirCoefficients& { return newFilters[static_cast<std::size_t> (channel)]; });
}

void IirFilterBank::updateFilters (const std::vector<IirCoefficients>& newFilters)
{
    update (static_cast<int> (newFilters.size()),
            [&] (int channel) -> const IirCoefficients& { return newFilters[static_cast<std::size_t> (channel)]; });
}

void IirFilterBank::setFilter (int count, const IirCoefficients& filter)
{
    // Clamped here because update compares the count with numChannels, which is never negative.
    update (std::max (count, 0), [&] (int) -> const IirCoefficients& { return filter; });
}

void IirFilterBank::reset()
{
    for (auto& filter : filters)
        checkVectorStatus (filter.setDelayLine (nullptr));
    delayLines.clear();
}

void IirFilterBank::releaseBuffers()
{
    coefficients = {};
    filters = {};
    delayLines = {};
    taps = {};
    // With numChannels at 0, process has no rows to run, and an update with one or more records no
    // longer matches and rebuilds.
    maximumOrder = 0;
    numChannels = 0;
}

//==============================================================================
void IirFilterBank::process (const Signal32& input, Signal32& output)
{
    const int count = input.getNumSamples();
    if (count <= 0)
        return;
    // The bank's channel count drives the loop, so extra input rows are ignored.
    for (int channel = 0; channel < numChannels; ++channel)
        checkVectorStatus (filters[static_cast<std::size_t> (channel)].filter (input.getReadPointer (channel),
                                                                               output.getWritePointer (channel), count));
}

} // namespace kelm::audio
