/*
 * Checks elementwise arithmetic on real and complex vectors: values, operand order, use in place
 * and rejected arguments. The simple real kernels share one table of cases, so the same two tests
 * run over all of them. Division has its own tests because it can finish with a warning while
 * still writing its results. The inputs are small numbers with exact float results, which is why
 * most comparisons need no tolerance.
 */
#include "platform/vector/VectorArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace kelm::platform
{
namespace
{

const std::vector<float> first { 6, -4, 1.5f, 0 };
const std::vector<float> second { 2, 8, -0.5f, 3 };

// One kernel with its result for the shared inputs. The common signature takes two sources, and a
// kernel with a single source just ignores the second.
struct BinaryCase
{
    const char* name;
    std::function<VectorStatus (const float*, const float*, float*, int)> kernel;
    std::vector<float> expected; // kernel (first, second)
};

// The lambdas select the float overloads, which a bare function name could not do for an
// overloaded kernel.
const BinaryCase binaryCases[] = {
    { "add", [] (const float* a, const float* b, float* d, int n) { return add (a, b, d, n); }, { 8, 4, 1, 3 } },
    // The subtrahend and the divisor come first: second - first and second / first.
    { "subtract", [] (const float* a, const float* b, float* d, int n) { return subtract (a, b, d, n); }, { -4, 12, -2, 3 } },
    { "multiply", [] (const float* a, const float* b, float* d, int n) { return multiply (a, b, d, n); }, { 12, -32, -0.75f, 0 } },
    { "multiplyByConstant",
      [] (const float* a, const float*, float* d, int n) { return multiplyByConstant (a, -2.0f, d, n); },
      { -12, 8, -3, 0 } },
};

TEST (VectorArithmeticTest, BinaryKernelsComputeInTheDocumentedOperandOrder)
{
    for (const auto& [name, kernel, expected] : binaryCases)
    {
        std::vector<float> dest (4);
        EXPECT_EQ (kernel (first.data(), second.data(), dest.data(), 4), VectorStatus::ok) << name;
        EXPECT_EQ (dest, expected) << name;

        // In place on the first operand.
        std::vector<float> inPlace = first;
        // Source and destination are the same array, so each element must be read before its slot
        // is written.
        EXPECT_EQ (kernel (inPlace.data(), second.data(), inPlace.data(), 4), VectorStatus::ok) << name;
        EXPECT_EQ (inPlace, expected) << name;
    }
}

TEST (VectorArithmeticTest, BinaryKernelsRejectBadArgumentsWithoutWriting)
{
    for (const auto& [name, kernel, expected] : binaryCases)
    {
        std::vector<float> dest (4, 9.0f);
        EXPECT_EQ (kernel (first.data(), second.data(), dest.data(), 0), VectorStatus::sizeError) << name;
        // The null goes to the first operand because every case reads it; multiplyByConstant never
        // looks at the second.
        EXPECT_EQ (kernel (nullptr, second.data(), dest.data(), 4), VectorStatus::nullPointerError) << name;
        EXPECT_EQ (kernel (first.data(), second.data(), nullptr, 4), VectorStatus::nullPointerError) << name;
        EXPECT_EQ (dest, std::vector<float> (4, 9.0f)) << name;
    }
}

TEST (VectorArithmeticTest, DivideTakesTheDivisorFirst)
{
    const std::vector<float> divisor { 2, -4, 0.5f };
    const std::vector<float> dividend { 1, 8, 3 };
    std::vector<float> dest (3);
    EXPECT_EQ (divide (divisor.data(), dividend.data(), dest.data(), 3), VectorStatus::ok);
    // The quotients are 1 / 2, 8 / -4 and 3 / 0.5; swapped operands would give 2, -0.5 and about
    // 0.167.
    EXPECT_EQ (dest, (std::vector<float> { 0.5f, -2, 6 }));
}

TEST (VectorArithmeticTest, DivisionByZeroIsAWarningAndEveryElementIsComputed)
{
    const std::vector<float> divisor { 0, 2, 0, 0 };
    // Against the divisors 0, 2, 0, 0 these give plus infinity, 2, minus infinity and, for 0 / 0,
    // NaN.
    std::vector<float> values { 1, 4, -1, 0 };
    // In place on the divisor: the zero test must see the divisors before they are overwritten.
    std::vector<float> dest = divisor;
    // The warning is not a failure: the call still fills all four elements, including the ordinary
    // one between the zeros.
    EXPECT_EQ (divide (dest.data(), values.data(), dest.data(), 4), VectorStatus::divisionByZeroWarning);
    EXPECT_TRUE (std::isinf (dest[0]) && dest[0] > 0);
    EXPECT_EQ (dest[1], 2.0f);
    EXPECT_TRUE (std::isinf (dest[2]) && dest[2] < 0);
    EXPECT_TRUE (std::isnan (dest[3]));
}

TEST (VectorArithmeticTest, ComplexMultiplyAndAddProductMatchComplexArithmetic)
{
    const std::vector<std::complex<float>> a { { 1, 2 }, { -3, 0.5f }, { 0, -1 } };
    const std::vector<std::complex<float>> b { { 4, -1 }, { 2, 2 }, { 0, -1 } };

    std::vector<std::complex<float>> product (3);
    EXPECT_EQ (multiply (a.data(), b.data(), product.data(), 3), VectorStatus::ok);
    // Exact equality holds because the parts are small: (1 + 2i)(4 - i) is 6 + 7i with no
    // rounding, whichever way the products are combined.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ (product[i], a[i] * b[i]) << i;

    std::vector<std::complex<float>> accumulator { { 1, 1 }, { 0, 0 }, { -1, 2 } };
    // Copied first, since addProduct overwrites the accumulator. The first element goes from 1 + i
    // to 7 + 8i.
    const auto initial = accumulator;
    EXPECT_EQ (addProduct (a.data(), b.data(), accumulator.data(), 3), VectorStatus::ok);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ (accumulator[i], initial[i] + a[i] * b[i]) << i;

    std::vector<std::complex<float>> inPlace = a;
    // In place, the imaginary part still needs the old real part, so the kernel must not store the
    // new real part before it has used the old one.
    EXPECT_EQ (multiply (inPlace.data(), b.data(), inPlace.data(), 3), VectorStatus::ok);
    EXPECT_EQ (inPlace, product);

    EXPECT_EQ (multiply (a.data(), b.data(), product.data(), 0), VectorStatus::sizeError);
    EXPECT_EQ (addProduct (a.data(), nullptr, accumulator.data(), 3), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
