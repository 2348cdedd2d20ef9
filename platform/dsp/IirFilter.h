#pragma once

#include "platform/vector/VectorLibrary.h"

#include <vector>

namespace kelm::platform
{

/** A direct-form recursive filter y[n] = (b0 x[n] + ... + bN x[n-N] - a1 y[n-1] - ... - aN y[n-N]) / a0
    whose memory (the delay line, N values) can be read out and given back, so that an owner can
    change the taps while audio runs through without restarting from silence.

    Runs as transposed direct form II, with taps, delay line and arithmetic in double for both
    sample types: the float filter costs no more and keeps low-frequency poles accurate.
    IirFilter32 and IirFilter64 are the float and double instances. One thread at a time. */
template <typename Sample>
class IirFilter
{
public:
    /** Not initialised: filter and the delay-line calls fail with notInitialisedError. */
    IirFilter() = default;

    /** taps: 2 * (order + 1) values, b0..bN then a0..aN, not normalised (a0 need not be 1).
        delayLine: order values, or null for a zero delay line. Errors (the filter stays as it
        was): null taps, order < 0 (iirOrderError), a0 = 0 (divisionByZeroError).
        Allocates only when order exceeds every order this object held before, so a retune at the
        same order is safe on the audio thread. */
    VectorStatus initialise (const Sample* taps, int order, const Sample* delayLine) noexcept;

    /** Replaces the delay line by order values, or by zeros when delayLine is null. */
    VectorStatus setDelayLine (const Sample* delayLine) noexcept;

    /** Copies the order values of the delay line out (nothing for order 0). */
    VectorStatus getDelayLine (Sample* delayLine) const noexcept;

    /** Filters count samples; source and dest may be the same array. The delay line runs on. */
    VectorStatus filter (const Sample* source, Sample* dest, int count) noexcept;

    /** The order given to initialise; -1 before. */
    int getOrder() const noexcept { return order; }

private:
    std::vector<double> numerator;   // b / a0, order + 1 values
    std::vector<double> denominator; // a / a0, order + 1 values, the first 1
    std::vector<double> delayLine;   // transposed direct form II state, order values
    int order = -1;
};

using IirFilter32 = IirFilter<float>;
using IirFilter64 = IirFilter<double>;

} // namespace kelm::platform
