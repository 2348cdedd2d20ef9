#include "platform/vector/VectorConvolution.h"

#include "platform/vector/VectorArguments.h"

namespace kelm::platform
{
namespace
{
/** dest[k] = initial (k) + the sliding dot product at k. The results are computed in groups of
    outputsPerGroup whose sums stay in vector registers while the taps go by: a vector load and
    multiply-add per tap for every four results, instead of a horizontal sum per result. Even and
    odd taps go to separate sums, so that consecutive additions do not wait for each other. */
template <typename Initial>
void computeSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count,
                                Initial initial) noexcept
{
    constexpr int outputsPerGroup = 8;
    const int wholeCount = count - count % outputsPerGroup;
    const int pairedTaps = tapCount - tapCount % 2;
    for (int k = 0; k < wholeCount; k += outputsPerGroup)
    {
        float evenSums[outputsPerGroup];
        float oddSums[outputsPerGroup];
        for (int j = 0; j < outputsPerGroup; ++j)
        {
            evenSums[j] = initial (k + j);
            oddSums[j] = 0.0f;
        }
        for (int t = 0; t < pairedTaps; t += 2)
        {
            const float evenTap = taps[t];
            const float oddTap = taps[t + 1];
            const float* window = source + k + t;
            for (int j = 0; j < outputsPerGroup; ++j)
                evenSums[j] += window[j] * evenTap;
            for (int j = 0; j < outputsPerGroup; ++j)
                oddSums[j] += window[j + 1] * oddTap;
        }
        if (pairedTaps < tapCount)
        {
            const float lastTap = taps[pairedTaps];
            const float* window = source + k + pairedTaps;
            for (int j = 0; j < outputsPerGroup; ++j)
                evenSums[j] += window[j] * lastTap;
        }
        for (int j = 0; j < outputsPerGroup; ++j)
            dest[k + j] = evenSums[j] + oddSums[j];
    }
    for (int k = wholeCount; k < count; ++k)
    {
        float sum = initial (k);
        for (int t = 0; t < tapCount; ++t)
            sum += source[k + t] * taps[t];
        dest[k] = sum;
    }
}
} // namespace

VectorStatus slidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    if (tapCount <= 0)
        return VectorStatus::sizeError;
    if (const auto status = checkVectorArguments (count, source, taps, dest); status != VectorStatus::ok)
        return status;
    computeSlidingDotProducts (source, taps, tapCount, dest, count, [] (int) { return 0.0f; });
    return VectorStatus::ok;
}

VectorStatus addSlidingDotProducts (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept
{
    if (tapCount <= 0)
        return VectorStatus::sizeError;
    if (const auto status = checkVectorArguments (count, source, taps, dest); status != VectorStatus::ok)
        return status;
    computeSlidingDotProducts (source, taps, tapCount, dest, count, [dest] (int k) { return dest[k]; });
    return VectorStatus::ok;
}

} // namespace kelm::platform
