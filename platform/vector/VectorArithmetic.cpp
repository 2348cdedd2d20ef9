/*
 * Runs element-wise arithmetic behind an argument check, so a rejected call writes nothing.
 * Addition, multiplication and the complex operations go through the table of getActiveKernels,
 * while subtraction and division loop here through writeElements. Division can also finish its
 * work and still report a warning.
 */
#include "platform/vector/VectorArithmetic.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"
#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{

VectorStatus add (const float* a, const float* b, float* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().add (a, b, dest, count); }, count, a, b, dest);
}

VectorStatus subtract (const float* subtrahend, const float* minuend, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, subtrahend, minuend, dest); status != VectorStatus::ok)
        return status;
    // The first parameter is the one taken away: subtrahend {1} and minuend {5} give 5 - 1 = 4.
    writeElements (dest, count, [=] (int i) { return minuend[i] - subtrahend[i]; });
    return VectorStatus::ok;
}

VectorStatus multiply (const float* a, const float* b, float* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().multiply (a, b, dest, count); }, count, a, b, dest);
}

VectorStatus multiplyByConstant (const float* source, float factor, float* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().multiplyByConstant (source, factor, dest, count); }, count, source, dest);
}

VectorStatus divide (const float* divisor, const float* dividend, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, divisor, dividend, dest); status != VectorStatus::ok)
        return status;
    // Count zero divisors before dividing: dest may be the divisor array itself.
    const int zeroDivisors = reduceElements (
        count, 0, [=] (int i) { return divisor[i] == 0.0f ? 1 : 0; }, [] (int sum, int zero) { return sum + zero; });
    writeElements (dest, count, [=] (int i) { return dividend[i] / divisor[i]; });
    // The warning is positive, so isVectorError is false for it and dest is complete: divisors {2,
    // 0} under dividends {6, 1} give {3, infinity}. A divisor of -0.0f compares equal to 0.0f and
    // counts too.
    return zeroDivisors > 0 ? VectorStatus::divisionByZeroWarning : VectorStatus::ok;
}

VectorStatus multiply (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* dest, int count) noexcept
{
    return runVectorCall ([&] { getActiveKernels().complexMultiply (a, b, dest, count); }, count, a, b, dest);
}

VectorStatus addProduct (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* accumulator,
                         int count) noexcept
{
    // accumulator is read as well as written, so it must hold valid values, such as zeros, before
    // the first product is added.
    return runVectorCall ([&] { getActiveKernels().complexAddProduct (a, b, accumulator, count); }, count, a, b, accumulator);
}

} // namespace kelm::platform
