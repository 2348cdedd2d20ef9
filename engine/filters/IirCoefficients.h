#pragma once

#include <stdexcept>
#include <vector>

namespace kelm::audio
{

/** The taps of one recursive filter: numerator b0, b1, ... and denominator a0, a1, ..., the same
    number of each (order + 1), as the design gives them (a0 need not be 1). */
struct IirCoefficients
{
    std::vector<double> b;
    std::vector<double> a;

    /** The filter order: the number of b taps - 1. */
    int getOrder() const noexcept { return static_cast<int> (b.size()) - 1; }

    /** Throws std::invalid_argument unless there are as many a taps as b taps, at least one.
        Any thread; allocates nothing. */
    void check() const
    {
        if (b.empty() || b.size() != a.size())
            throw std::invalid_argument ("IIR coefficients need as many a taps as b taps, at least one of each");
    }

    /** b0..bN then a0..aN, in the bank's precision, into taps, whose capacity is kept from call
        to call: any thread, and a refill of the same order allocates nothing. */
    template <typename Tap>
    void fillTaps (std::vector<Tap>& taps) const
    {
        taps.clear();
        for (const double tap : b)
            taps.push_back (static_cast<Tap> (tap));
        for (const double tap : a)
            taps.push_back (static_cast<Tap> (tap));
    }
};

} // namespace kelm::audio
