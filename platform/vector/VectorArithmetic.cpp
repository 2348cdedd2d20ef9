#include "platform/vector/VectorArithmetic.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArguments.h"

namespace kelm::platform
{
namespace
{
// The textbook complex product on interleaved floats; std::complex's operator* adds infinity and
// NaN recovery through a library call per element, which stops vectorisation.
inline ComplexParts product (const float* x, const float* y, int i) noexcept
{
    const int k = 2 * i;
    return { x[k] * y[k] - x[k + 1] * y[k + 1], x[k] * y[k + 1] + x[k + 1] * y[k] };
}
} // namespace

VectorStatus add (const float* a, const float* b, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, a, b, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [=] (int i) { return a[i] + b[i]; });
    return VectorStatus::ok;
}

VectorStatus subtract (const float* subtrahend, const float* minuend, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, subtrahend, minuend, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [=] (int i) { return minuend[i] - subtrahend[i]; });
    return VectorStatus::ok;
}

VectorStatus multiply (const float* a, const float* b, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, a, b, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [=] (int i) { return a[i] * b[i]; });
    return VectorStatus::ok;
}

VectorStatus multiplyByConstant (const float* source, float factor, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, source, dest); status != VectorStatus::ok)
        return status;
    writeElements (dest, count, [=] (int i) { return source[i] * factor; });
    return VectorStatus::ok;
}

VectorStatus divide (const float* divisor, const float* dividend, float* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, divisor, dividend, dest); status != VectorStatus::ok)
        return status;
    // Count zero divisors before dividing: dest may be the divisor array itself.
    const int zeroDivisors = reduceElements (count, 0, [=] (int i) { return divisor[i] == 0.0f ? 1 : 0; },
                                             [] (int sum, int zero) { return sum + zero; });
    writeElements (dest, count, [=] (int i) { return dividend[i] / divisor[i]; });
    return zeroDivisors > 0 ? VectorStatus::divisionByZeroWarning : VectorStatus::ok;
}

VectorStatus multiply (const std::complex<float>* a, const std::complex<float>* b,
                       std::complex<float>* dest, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, a, b, dest); status != VectorStatus::ok)
        return status;
    const float* x = interleaved (a);
    const float* y = interleaved (b);
    writeComplexElements (dest, count, [=] (int i) { return product (x, y, i); });
    return VectorStatus::ok;
}

VectorStatus addProduct (const std::complex<float>* a, const std::complex<float>* b,
                         std::complex<float>* accumulator, int count) noexcept
{
    if (const auto status = checkVectorArguments (count, a, b, accumulator); status != VectorStatus::ok)
        return status;
    const float* x = interleaved (a);
    const float* y = interleaved (b);
    const float* z = interleaved (accumulator);
    writeComplexElements (accumulator, count, [=] (int i)
    {
        const ComplexParts p = product (x, y, i);
        return ComplexParts { z[2 * i] + p.real, z[2 * i + 1] + p.imag };
    });
    return VectorStatus::ok;
}

} // namespace kelm::platform
