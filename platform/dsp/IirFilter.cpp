/*
 * Divides the caller's taps by a0 once, then runs the recursion in double on a stored delay line.
 * A successful initialise sets the order and hands over to setDelayLine; until then the order is
 * -1 and the other calls refuse. Successive filter calls continue from the same state, so a signal
 * may be split into blocks anywhere.
 */
#include "platform/dsp/IirFilter.h"

#include "platform/vector/VectorArguments.h"

#include <algorithm>
#include <new>

namespace kelm::platform
{

template <typename Sample>
VectorStatus IirFilter<Sample>::initialise (const Sample* taps, int newOrder, const Sample* newDelayLine) noexcept
{
    if (taps == nullptr)
        return VectorStatus::nullPointerError;
    if (newOrder < 0)
        return VectorStatus::iirOrderError;

    const auto numTaps = static_cast<std::size_t> (newOrder) + 1;
    // The a taps follow the b taps: for order 2, numTaps is 3 and a0 is taps[3].
    const double a0 = static_cast<double> (taps[numTaps]);
    if (a0 == 0.0)
        return VectorStatus::divisionByZeroError;

    try
    {
        numerator.resize (numTaps);
        denominator.resize (numTaps);
        delayLine.resize (numTaps - 1);
    }
    catch (const std::bad_alloc&)
    {
        return VectorStatus::memoryAllocationError;
    }

    for (std::size_t i = 0; i < numTaps; ++i)
    {
        numerator[i] = static_cast<double> (taps[i]) / a0;
        denominator[i] = static_cast<double> (taps[numTaps + i]) / a0;
    }
    // Must precede setDelayLine, which checks the order and copies that many values.
    order = newOrder;
    return setDelayLine (newDelayLine);
}

template <typename Sample>
VectorStatus IirFilter<Sample>::setDelayLine (const Sample* newDelayLine) noexcept
{
    if (order < 0)
        return VectorStatus::notInitialisedError;
    if (newDelayLine == nullptr)
        std::fill (delayLine.begin(), delayLine.end(), 0.0);
    else
        std::copy (newDelayLine, newDelayLine + order, delayLine.begin());
    return VectorStatus::ok;
}

template <typename Sample>
VectorStatus IirFilter<Sample>::getDelayLine (Sample* destination) const noexcept
{
    if (order < 0)
        return VectorStatus::notInitialisedError;
    // Order 0 has no state to copy, so a null destination is accepted then.
    if (order > 0 && destination == nullptr)
        return VectorStatus::nullPointerError;
    for (int i = 0; i < order; ++i)
        destination[i] = static_cast<Sample> (delayLine[static_cast<std::size_t> (i)]);
    return VectorStatus::ok;
}

template <typename Sample>
VectorStatus IirFilter<Sample>::filter (const Sample* source, Sample* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    if (order < 0)
        return VectorStatus::notInitialisedError;

    const double* b = numerator.data();
    const double* a = denominator.data();
    double* z = delayLine.data();
    const int last = order - 1;

    // With b = {1, 0} and a = {1, -0.5}, the input 1, 0, 0 gives 1, 0.5, 0.25.
    for (int n = 0; n < count; ++n)
    {
        const double x = static_cast<double> (source[n]);
        const double y = b[0] * x + (order > 0 ? z[0] : 0.0);
        // Ascending order matters: z[i + 1] must still hold the previous sample's value when z[i]
        // is computed.
        for (int i = 0; i < last; ++i)
            z[i] = b[i + 1] * x - a[i + 1] * y + z[i + 1];
        // The last state has no successor to add; order 0 has none at all.
        if (order > 0)
            z[last] = b[order] * x - a[order] * y;
        dest[n] = static_cast<Sample> (y);
    }
    return VectorStatus::ok;
}

template class IirFilter<float>;
template class IirFilter<double>;

} // namespace kelm::platform
