/*
 * Checks the kernels that add squared magnitudes to running sums and can finish with a scaled
 * square root. Each available kernel table is run over one mixed spectrum and must equal the
 * scalar reference loop exactly, with and without earlier sums and with and without the root. The
 * public functions are then used as a chain, where the sums of one row are the partial input of
 * the next and the last call takes the root.
 */
#include "platform/vector/SquaredMagnitudes.h"

#include "platform/vector/ElementMaths.h"
#include "platform/vector/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace kelm::platform
{
namespace
{

/** Values of every size the spectra meet: zeros, tiny ones whose squares are subnormal or
    vanish, ordinary and huge ones, then a mixed run; 45 of them, so that the loops' whole blocks
    and their tail are both used. */
std::vector<std::complex<float>> testSpectrum()
{
    // The square of 1e-20 is 1e-40, a subnormal, and that of 2e-23 is 4e-46, which rounds to 0.
    // The largest entry sums to 5e36, still well inside the float range.
    std::vector<std::complex<float>> z { { 0.0f, 0.0f },  { -0.0f, 0.0f },       { 1.0e-20f, -3.0e-21f }, { 2.0e-23f, 0.0f },
                                         { 3.0f, -4.0f }, { -1.0e18f, 2.0e18f }, { 1.0e-3f, 7.5e2f } };
    for (int i = 0; z.size() < 45; ++i)
        z.emplace_back (3.0f * std::sin (0.37f * i) - 0.4f, std::cos (1.3f * i) * 0.02f);
    return z;
}

std::vector<float> testPartial (std::size_t count)
{
    std::vector<float> partial (count);
    for (std::size_t i = 0; i < count; ++i)
        partial[i] = i % 3 == 0 ? 0.0f : 0.25f * static_cast<float> (i);
    return partial;
}

/** The plain loop that every build must equal bit for bit. */
std::vector<float> expectedSums (const std::vector<std::complex<float>>& z, const float* partial, bool root, float scale)
{
    std::vector<float> result (z.size());
    for (std::size_t i = 0; i < z.size(); ++i)
    {
        // The order of roundings is part of the expected result: both products are rounded, then
        // their sum, then the addition of the partial. A fused multiply-add or another grouping
        // could change the last bit.
        const float power = z[i].real() * z[i].real() + z[i].imag() * z[i].imag();
        const float sum = (partial != nullptr ? partial[i] : 0.0f) + power;
        // The scale applies only when the root is taken. The root is approximateSquareRoot and not
        // std::sqrt, since a correctly rounded root could differ in its last bits from the
        // kernels' one.
        result[i] = root ? approximateSquareRoot (sum * scale) : sum;
    }
    return result;
}

TEST (SquaredMagnitudesTest, EveryBuildGivesThePlainLoopsBits)
{
    const auto z = testSpectrum();
    const auto partial = testPartial (z.size());
    const int count = static_cast<int> (z.size());
    const float scale = 1.0f / 3.0f;

    std::vector<std::pair<const char*, const VectorKernels*>> tables { { "baseline", &getBaselineKernels() } };
    // A null table means that this build of the kernels cannot be used here; the test then covers
    // the baseline alone.
    if (getAvx2FmaKernels() != nullptr)
        tables.emplace_back ("avx2", getAvx2FmaKernels());
    for (const auto& [name, kernels] : tables)
        for (const bool withPartial : { false, true })
            for (const bool root : { false, true })
            {
                const std::string where = std::string (name) + (withPartial ? ", partial" : ", from 0") + (root ? ", root" : "");
                // The 0.5 filling makes an element that the kernel skipped stand out from its
                // expected value.
                std::vector<float> dest (z.size(), 0.5f);
                kernels->addSquaredMagnitudes (z.data(), withPartial ? partial.data() : nullptr, scale, root, dest.data(), count);
                EXPECT_EQ (dest, expectedSums (z, withPartial ? partial.data() : nullptr, root, scale)) << where;
            }
}

TEST (SquaredMagnitudesTest, RowsSumInPlaceToTheirRootMeanSquare)
{
    // Three rows summed in dest, the last one taking the root of the mean: the RMS magnitude.
    const std::vector<std::complex<float>> rows[] = { { { 3.0f, 4.0f }, { 0.0f, 1.0f } },
                                                      { { 0.0f, 0.0f }, { 2.0f, 0.0f } },
                                                      { { 1.0f, -1.0f }, { 0.0f, -2.0f } } };
    std::vector<float> sums (2);
    ASSERT_EQ (addSquaredMagnitudes (rows[0].data(), nullptr, sums.data(), 2), VectorStatus::ok);
    // The sums are both input and output here. The first element stays at 25 + 0 and the second
    // becomes 1 + 4 = 5.
    ASSERT_EQ (addSquaredMagnitudes (rows[1].data(), sums.data(), sums.data(), 2), VectorStatus::ok);
    EXPECT_EQ (sums, (std::vector<float> { 25.0f, 5.0f }));
    // The last row adds 2 and 4, giving 27 and 9; a third of those is 9 and 3, so the roots are 3
    // and about 1.732.
    ASSERT_EQ (addSquaredMagnitudesScaledRoot (rows[2].data(), sums.data(), 1.0f / 3.0f, sums.data(), 2), VectorStatus::ok);
    EXPECT_NEAR (sums[0], std::sqrt (27.0 / 3.0), 1.0e-6);
    EXPECT_NEAR (sums[1], std::sqrt (9.0 / 3.0), 1.0e-6);
}

TEST (SquaredMagnitudesTest, BadArgumentsWriteNothing)
{
    const std::complex<float> z[2] = { { 1.0f, 0.0f }, { 0.0f, 1.0f } };
    float dest[2] = { 7.0f, 7.0f };
    EXPECT_EQ (addSquaredMagnitudes (z, nullptr, dest, 0), VectorStatus::sizeError);
    EXPECT_EQ (addSquaredMagnitudes (nullptr, nullptr, dest, 2), VectorStatus::nullPointerError);
    EXPECT_EQ (addSquaredMagnitudesScaledRoot (z, nullptr, 1.0f, nullptr, 2), VectorStatus::nullPointerError);
    EXPECT_EQ (addSquaredMagnitudesScaledRoot (z, nullptr, 1.0f, dest, -1), VectorStatus::sizeError);
    EXPECT_EQ (dest[0], 7.0f);
    EXPECT_EQ (dest[1], 7.0f);
}

} // namespace
} // namespace kelm::platform
