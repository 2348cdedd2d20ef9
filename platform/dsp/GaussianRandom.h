#pragma once

#include "platform/vector/VectorLibrary.h"

#include <array>
#include <cstdint>

namespace kelm::platform
{

/** A seeded source of normally distributed floats. The sequence depends only on the seed, the
    mean and the deviation, and is the same on every platform and compiler: a 64-bit integer
    generator (splitmix64) feeds the Box-Muller transform, whose logarithm, square root, sine and
    cosine are computed here from float and integer arithmetic alone, so that every step rounds
    alike everywhere. (That holds for builds without fused multiply-add, such as the project's
    x86-64-v2 baseline: contracting a x b + c into one instruction would change the last bits.)

    The numbers are made in batches of batchSize, in loops that the compiler vectorises; a fill
    that ends inside a batch keeps the rest for the next fill. A value: copying it copies the
    generator's position. Allocates nothing.

    Accuracy: each number is within 1e-6 (relative) of the exact Box-Muller value of its random
    bits (4e-7 measured over 16 million numbers); the magnitude stays below 5.78 deviations,
    because the radius comes from 23 random bits. */
class GaussianRandom
{
public:
    /** Numbers computed at a time. */
    static constexpr int batchSize = 64;

    /** Not initialised: fill fails with notInitialisedError. */
    GaussianRandom() = default;

    /** Restarts the sequence of the given seed. A negative or non-finite deviation, or a
        non-finite mean, gives badArgumentError and leaves the generator as it was. */
    VectorStatus initialise (float mean, float standardDeviation, unsigned int seed) noexcept;

    /** The next count numbers of the sequence into dest. */
    VectorStatus fill (float* dest, int count) noexcept;

    bool isInitialised() const noexcept { return initialised; }

private:
    /** The next batchSize numbers of the sequence into dest. */
    void generateBatch (float* dest) noexcept;

    std::uint64_t state = 0; // splitmix64 counter
    float mean = 0.0f;
    float deviation = 1.0f;
    std::array<float, batchSize> pending {}; // the rest of the last batch, served first
    int numPending = 0;                      // they are the last numPending of the array
    bool initialised = false;
};

} // namespace kelm::platform
