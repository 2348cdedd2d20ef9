#include "platform/dsp/GaussianRandom.h"

#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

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
    // vector registers, as wide as the processor allows (every build gives the same bits). The
    // first number of each pair goes to the first half of the batch, the second to the second
    // half.
    std::int32_t radiusBits[pairsPerBatch];
    std::uint32_t angleBits[pairsPerBatch];
    for (int i = 0; i < pairsPerBatch; ++i)
    {
        const std::uint64_t bits = nextBits (state);
        radiusBits[i] = static_cast<std::int32_t> (bits >> 41); // the high 23 bits
        angleBits[i] = static_cast<std::uint32_t> (bits);       // the low 32 bits
    }

    float batch[batchSize];
    getActiveKernels().standardNormalPairs (radiusBits, angleBits, batch, batch + pairsPerBatch, pairsPerBatch);

    // Local copies: dest could alias the members, which would keep the loop from vectorising.
    const float offset = mean;
    const float scale = deviation;
    for (int i = 0; i < batchSize; ++i)
        dest[i] = offset + scale * batch[i];
}

} // namespace kelm::platform
