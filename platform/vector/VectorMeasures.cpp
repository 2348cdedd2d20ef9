/*
 * Reduces arrays to one number: the least or greatest value, the Euclidean norm or a dot product.
 * Float dot products run in the active kernel table, apart from short ones summed inline; the
 * other measures go through reduceElements. The result is assigned after the arguments pass, so on
 * an error the caller's value stays as it was.
 */
#include "platform/vector/VectorMeasures.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/OrderedDotProduct.h"
#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

#include <cmath>

namespace kelm::platform
{
namespace
{
// Sum is named by the caller and T deduced. Both factors are converted to Sum before multiplying,
// so products of floats are exact in double.
template <typename Sum, typename T>
Sum sumOfProducts (const T* a, const T* b, int count) noexcept
{
    return reduceElements (
        count, Sum (0), [=] (int i) { return static_cast<Sum> (a[i]) * static_cast<Sum> (b[i]); },
        [] (Sum sum, Sum term) { return sum + term; });
}
} // namespace

VectorStatus minimum (const float* source, int count, float& result) noexcept
{
    if (const auto status = checkVectorArguments (count, source); status != VectorStatus::ok)
        return status;
    // Starting from source[0] is possible because an empty array was refused above. A NaN in x
    // compares false and leaves m unchanged; a NaN in m stays.
    result = reduceElements (
        count, source[0], [=] (int i) { return source[i]; }, [] (float m, float x) { return x < m ? x : m; });
    return VectorStatus::ok;
}

VectorStatus maximum (const float* source, int count, float& result) noexcept
{
    if (const auto status = checkVectorArguments (count, source); status != VectorStatus::ok)
        return status;
    result = reduceElements (
        count, source[0], [=] (int i) { return source[i]; }, [] (float m, float x) { return x > m ? x : m; });
    return VectorStatus::ok;
}

VectorStatus normL2 (const float* source, int count, float& result) noexcept
{
    // Summing in double avoids overflow: 1e30 squared is 1e60, beyond float's range, yet its root
    // fits a float again.
    const auto measure = [&] { result = static_cast<float> (std::sqrt (sumOfProducts<double> (source, source, count))); };
    return runVectorCall (measure, count, source);
}

VectorStatus dotProduct (const float* a, const float* b, int count, float& result) noexcept
{
    // Short products (the weights of a resampled bin are often one to three) are summed in order
    // straight away: the same sums as the grouped road gives below a group's width, without its
    // set-up.
    if (count > 0 && count < blockWidth && a != nullptr && b != nullptr)
    {
        result = orderedDotProduct (a, b, count);
        return VectorStatus::ok;
    }
    // Invalid arguments also arrive here, since they fail the test of the short road, and
    // runVectorCall turns them into a status.
    return runVectorCall ([&] { result = getActiveKernels().dotProduct (a, b, count); }, count, a, b);
}

VectorStatus dotProduct (const double* a, const double* b, int count, double& result) noexcept
{
    // The kernel table's dot product takes floats, so doubles are summed here.
    return runVectorCall ([&] { result = sumOfProducts<double> (a, b, count); }, count, a, b);
}

} // namespace kelm::platform
