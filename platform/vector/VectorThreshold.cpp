/*
 * Replaces samples beyond a limit by a given value, one element at a time. The three functions
 * share one path: the arguments are checked first, then writeElements gets a lambda that computes
 * element i from source[i] alone.
 */
#include "platform/vector/VectorThreshold.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"

namespace kelm::platform
{

VectorStatus thresholdGreaterThan (const float* source, float* dest, int count, float level, float value) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // A sample equal to level is kept, and so is a NaN, because its comparison is false: with
    // level 1 and value 0, {0.5, 1, 2} becomes {0.5, 1, 0}.
    writeElements (dest, count, [=] (int i) { return source[i] > level ? value : source[i]; });
    return VectorStatus::ok;
}

VectorStatus thresholdLessThan (const float* source, float* dest, int count, float level, float value) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [=] (int i) { return source[i] < level ? value : source[i]; });
    return VectorStatus::ok;
}

VectorStatus thresholdLessGreater (const float* source, float* dest, int count, float lowLevel, float lowValue, float highLevel,
                                   float highValue) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    // Equal levels pass. Count and pointer errors take precedence over this one.
    if (lowLevel > highLevel)
        return VectorStatus::thresholdError;
    writeElements (dest, count,
                   [=] (int i)
                   {
                       const float x = source[i];
                       return x < lowLevel ? lowValue : (x > highLevel ? highValue : x);
                   });
    return VectorStatus::ok;
}

} // namespace kelm::platform
