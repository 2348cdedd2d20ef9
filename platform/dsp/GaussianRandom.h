#pragma once

#include "platform/vector/VectorLibrary.h"

#include <cstdint>

namespace kelm::platform
{

/** A seeded source of normally distributed floats. The sequence depends only on the seed, the
    mean and the deviation: a fixed 64-bit integer generator (splitmix64) feeds the Marsaglia
    polar method in double, so every platform and compiler gives the same numbers (up to the last
    bit of the C library's logarithm). A value: copying it copies the generator's position.
    Allocates nothing. */
class GaussianRandom
{
public:
    /** Not initialised: fill fails with notInitialisedError. */
    GaussianRandom() = default;

    /** Restarts the sequence of the given seed. A negative or non-finite deviation, or a
        non-finite mean, gives badArgumentError and leaves the generator as it was. */
    VectorStatus initialise (float mean, float standardDeviation, unsigned int seed) noexcept;

    /** The next count numbers of the sequence into dest. */
    VectorStatus fill (float* dest, int count) noexcept;

    bool isInitialised() const noexcept { return initialised; }

private:
    std::uint64_t nextBits() noexcept;
    double nextUniformSigned() noexcept;
    double nextStandardNormal() noexcept;

    std::uint64_t state = 0;     // splitmix64 counter
    double mean = 0.0;
    double deviation = 1.0;
    double spareNormal = 0.0;    // the polar method yields pairs; the second waits here
    bool hasSpareNormal = false;
    bool initialised = false;
};

} // namespace kelm::platform
