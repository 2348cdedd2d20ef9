#include "platform/dsp/GaussianRandom.h"

#include "platform/vector/ElementMaths.h"
#include "platform/vector/VectorArguments.h"

#include <algorithm>
#include <cmath>

namespace kelm::platform
{
namespace
{
constexpr int pairsPerBatch = GaussianRandom::batchSize / 2;

/** splitmix64 (Steele, Lea and Flood): a Weyl counter through a 64-bit mixing function. */
inline std::uint64_t nextBits (std::uint64_t& state) noexcept
{
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/** Two independent standard normal numbers (Box-Muller) from 23 random bits for the radius and
    32 for the angle. */
void standardNormalPair (std::int32_t radiusBits, std::uint32_t angleBits, float& first, float& second) noexcept
{
    // The radius: u in (0, 1), an odd multiple of 2^-24 (never 0, never 1).
    const float u = static_cast<float> (2 * radiusBits + 1) * 5.9604644775390625e-8f; // 2^-24
    const float radius = approximateSquareRoot (-2.0f * approximateLog (u));

    // The angle 2 pi x angleBits / 2^32, as a quadrant and a residual in [-pi/4, pi/4): the
    // reduction is exact because the angle is an integer fraction of the turn.
    const std::uint32_t quadrant = ((angleBits + 0x20000000u) >> 30) & 3u;
    const auto residual = static_cast<std::int32_t> (angleBits - (quadrant << 30));
    constexpr float radiansPerStep = 1.4629180792671596e-9f; // 2 pi / 2^32
    float sine = 0.0f;
    float cosine = 0.0f;
    sinCosOfReducedAngle (static_cast<float> (residual) * radiansPerStep, sine, cosine);
    turnByQuadrants (static_cast<std::int32_t> (quadrant), sine, cosine);
    first = radius * cosine;
    second = radius * sine;
}
} // namespace

VectorStatus GaussianRandom::initialise (float newMean, float standardDeviation, unsigned int seed) noexcept
{
    if (! std::isfinite (newMean) || ! std::isfinite (standardDeviation) || standardDeviation < 0.0f)
        return VectorStatus::badArgumentError;

    state = seed;
    mean = newMean;
    deviation = standardDeviation;
    numPending = 0;
    initialised = true;
    return VectorStatus::ok;
}

VectorStatus GaussianRandom::fill (float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, dest); status != VectorStatus::ok)
        return status;
    if (! initialised)
        return VectorStatus::notInitialisedError;

    while (count > 0)
    {
        if (numPending == 0)
        {
            if (count >= batchSize)
            {
                generateBatch (dest);
                dest += batchSize;
                count -= batchSize;
                continue;
            }
            generateBatch (pending.data());
            numPending = batchSize;
        }
        const int taken = std::min (count, numPending);
        std::copy_n (pending.data() + (batchSize - numPending), taken, dest);
        numPending -= taken;
        dest += taken;
        count -= taken;
    }
    return VectorStatus::ok;
}

void GaussianRandom::generateBatch (float* dest) noexcept
{
    // The integer generator runs one by one; the transform then runs over the whole batch in
    // vector registers. The first number of each pair goes to the first half of the batch, the
    // second to the second half.
    std::int32_t radiusBits[pairsPerBatch];
    std::uint32_t angleBits[pairsPerBatch];
    for (int i = 0; i < pairsPerBatch; ++i)
    {
        const std::uint64_t bits = nextBits (state);
        radiusBits[i] = static_cast<std::int32_t> (bits >> 41); // the high 23 bits
        angleBits[i] = static_cast<std::uint32_t> (bits);       // the low 32 bits
    }

    float batch[batchSize];
    for (int i = 0; i < pairsPerBatch; ++i)
        standardNormalPair (radiusBits[i], angleBits[i], batch[i], batch[i + pairsPerBatch]);

    // Local copies: dest could alias the members, which would keep the loop from vectorising.
    const float offset = mean;
    const float scale = deviation;
    for (int i = 0; i < batchSize; ++i)
        dest[i] = offset + scale * batch[i];
}

} // namespace kelm::platform
