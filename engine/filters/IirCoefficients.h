#pragma once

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
};

} // namespace kelm::audio
