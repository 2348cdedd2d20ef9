#include "framework/util/MathHelpers.h"

#include "platform/maths/MathConstants.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace kelm
{

namespace
{
constexpr int largestPowerOfTwo = 1 << 30;
} // namespace

float decibelsToGain (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

double decibelsToGain (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}

float gainToDecibels (float gain)
{
    return 20.0f * std::log10 (gain);
}

double gainToDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

float decayGain (float decayTime, float time)
{
    const float decades = -time / decayTime;
    return static_cast<float> (std::pow (1000.0, static_cast<double> (decades)));
}

double decayGain (double decayTime, double time)
{
    return std::pow (1000.0, -time / decayTime);
}

int nextPowerOfTwo (int n)
{
    // Beyond 2^30 the next power of two does not fit an int; counting up would overflow forever.
    if (n > largestPowerOfTwo)
        throw std::out_of_range ("nextPowerOfTwo: argument above 2^30");

    int power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

int nearestPowerOfTwo (int n)
{
    const int upper = nextPowerOfTwo (n);
    const int lower = upper / 2;
    const auto distance = [n] (int candidate) { return std::llabs (static_cast<long long> (candidate) - n); };
    return distance (upper) < distance (lower) ? upper : lower;
}

int floorLog2 (int n)
{
    // Negative numbers never reach 0 by arithmetic shifts, so they are answered up front.
    if (n <= 1)
        return 0;

    int halvings = 0;
    while ((n >>= 1) != 0)
        ++halvings;
    return halvings;
}

float wrapPhase (float phase)
{
    const double turns = std::nearbyint (static_cast<double> (phase) / platform::twoPi); // ties to even
    return static_cast<float> (static_cast<double> (phase) - turns * platform::twoPi);
}

std::int64_t roundHalfAwayFromZero (double x)
{
    // std::round is exact where "x +/- 0.5, then truncate" is not (0.49999999999999994 would give
    // 1, and odd integers above 2^52 would move by one). Values outside int64 saturate and NaN
    // gives 0, where a plain cast would be undefined.
    if (std::isnan (x))
        return 0;

    const double rounded = std::round (x);
    constexpr double int64Limit = 9223372036854775808.0; // 2^63
    if (rounded >= int64Limit)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded < -int64Limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t> (rounded);
}

} // namespace kelm
