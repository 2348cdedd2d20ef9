#include "platform/dsp/GaussianRandom.h"

#include "platform/vector/VectorArguments.h"

#include <cmath>

namespace kelm::platform
{

VectorStatus GaussianRandom::initialise (float newMean, float standardDeviation, unsigned int seed) noexcept
{
    if (! std::isfinite (newMean) || ! std::isfinite (standardDeviation) || standardDeviation < 0.0f)
        return VectorStatus::badArgumentError;

    state = seed;
    mean = newMean;
    deviation = standardDeviation;
    hasSpareNormal = false;
    initialised = true;
    return VectorStatus::ok;
}

VectorStatus GaussianRandom::fill (float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, dest); status != VectorStatus::ok)
        return status;
    if (! initialised)
        return VectorStatus::notInitialisedError;

    for (int i = 0; i < count; ++i)
        dest[i] = static_cast<float> (mean + deviation * nextStandardNormal());
    return VectorStatus::ok;
}

std::uint64_t GaussianRandom::nextBits() noexcept
{
    // splitmix64 (Steele, Lea and Flood): a Weyl counter through a 64-bit mixing function.
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double GaussianRandom::nextUniformSigned() noexcept
{
    // 53 random bits give a double in [0, 1) exactly; mapped to [-1, 1).
    constexpr double unitPerBit = 1.0 / 9007199254740992.0; // 2^-53
    return static_cast<double> (nextBits() >> 11) * unitPerBit * 2.0 - 1.0;
}

double GaussianRandom::nextStandardNormal() noexcept
{
    if (hasSpareNormal)
    {
        hasSpareNormal = false;
        return spareNormal;
    }

    // Marsaglia's polar method: a point drawn uniformly inside the unit circle gives two
    // independent standard normal numbers.
    double u = 0.0;
    double v = 0.0;
    double radiusSquared = 0.0;
    do
    {
        u = nextUniformSigned();
        v = nextUniformSigned();
        radiusSquared = u * u + v * v;
    } while (radiusSquared >= 1.0 || radiusSquared == 0.0);

    const double scale = std::sqrt (-2.0 * std::log (radiusSquared) / radiusSquared);
    spareNormal = v * scale;
    hasSpareNormal = true;
    return u * scale;
}

} // namespace kelm::platform
