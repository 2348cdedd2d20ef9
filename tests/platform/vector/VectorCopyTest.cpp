/*
 * Checks the kernels that fill, move, reverse, upsample and convert vectors. Argument failures
 * common to several of them run through one table of kernels under a single signature; the later
 * tests look at results, overlap and limits particular to each. Destinations are often filled with
 * a marker value first, so that both missing and unwanted writes show up.
 */
#include "platform/vector/VectorCopy.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

namespace kelm::platform
{
namespace
{

using Kernel = std::function<VectorStatus (const float* source, float* dest, int count)>;

// Pairs a kernel with the name printed on failure.
struct KernelCase
{
    const char* name;
    Kernel kernel;
};

// The wrappers bring unlike signatures to one shape. For moveBytes the count is in bytes, so 4
// means a single float, and sampleUp gets factor 1 and phase 0 so that its output is as long as
// its input.
const KernelCase kernels[] = {
    { "zero", [] (const float*, float* d, int n) { return zero (d, n); } },
    { "set", [] (const float*, float* d, int n) { return set (2.0f, d, n); } },
    { "moveBytes", [] (const float* s, float* d, int n) { return moveBytes (s, d, n); } },
    { "flip", [] (const float* s, float* d, int n) { return flip (s, d, n); } },
    { "sampleUp", [] (const float* s, float* d, int n) { return sampleUp (s, n, d, 1, 0); } },
};

TEST (VectorCopyTest, CountsOfZeroOrLessAndNullPointersFailWithoutWriting)
{
    const std::vector<float> source (4, 1.0f);
    for (const auto& [name, kernel] : kernels)
    {
        std::vector<float> dest (4, 7.0f);
        EXPECT_EQ (kernel (source.data(), dest.data(), 0), VectorStatus::sizeError) << name;
        EXPECT_EQ (kernel (source.data(), dest.data(), -3), VectorStatus::sizeError) << name;
        EXPECT_EQ (kernel (source.data(), nullptr, 4), VectorStatus::nullPointerError) << name;
        EXPECT_EQ (dest, std::vector<float> (4, 7.0f)) << name;
    }
    // A null source is tested outside the table because zero and set have no source. The temporary
    // vector lives until the end of the full expression, so its pointer stays valid during the
    // call.
    EXPECT_EQ (moveBytes (nullptr, std::vector<float> (1).data(), 4), VectorStatus::nullPointerError);
}

TEST (VectorCopyTest, ZeroAndSetFillEveryElementType)
{
    std::vector<float> floats (5, 3.0f);
    std::vector<double> doubles (5, 3.0);
    std::vector<std::complex<float>> complexes (5, { 3.0f, 3.0f });

    EXPECT_EQ (zero (floats.data(), 4), VectorStatus::ok);
    // Only four of the five elements were requested, so the last one must keep its 3.
    EXPECT_EQ (floats, (std::vector<float> { 0, 0, 0, 0, 3 }));
    EXPECT_EQ (set (-1.5f, floats.data(), 5), VectorStatus::ok);
    EXPECT_EQ (floats, std::vector<float> (5, -1.5f));

    EXPECT_EQ (zero (doubles.data(), 5), VectorStatus::ok);
    EXPECT_EQ (doubles, std::vector<double> (5, 0.0));
    EXPECT_EQ (set (0.25, doubles.data(), 3), VectorStatus::ok);
    EXPECT_EQ (doubles, (std::vector<double> { 0.25, 0.25, 0.25, 0, 0 }));

    EXPECT_EQ (zero (complexes.data(), 5), VectorStatus::ok);
    EXPECT_EQ (complexes, std::vector<std::complex<float>> (5));
    EXPECT_EQ (set (std::complex<float> (1.0f, -2.0f), complexes.data(), 5), VectorStatus::ok);
    EXPECT_EQ (complexes, std::vector<std::complex<float>> (5, { 1.0f, -2.0f }));
}

TEST (VectorCopyTest, MoveBytesHandlesOverlapInBothDirections)
{
    std::vector<float> data (10);
    std::iota (data.begin(), data.end(), 0.0f);

    // The destination lies two floats above the source. Copying upwards one by one would overwrite
    // values before they are read and repeat 0, 1 all the way.
    EXPECT_EQ (moveBytes (data.data(), data.data() + 2, 6 * sizeof (float)), VectorStatus::ok);
    EXPECT_EQ (data, (std::vector<float> { 0, 1, 0, 1, 2, 3, 4, 5, 8, 9 }));

    // Now the destination is below the source, where copying from the end downwards would be the
    // wrong order.
    EXPECT_EQ (moveBytes (data.data() + 3, data.data(), 5 * sizeof (float)), VectorStatus::ok);
    EXPECT_EQ (data, (std::vector<float> { 1, 2, 3, 4, 5, 3, 4, 5, 8, 9 }));
}

TEST (VectorCopyTest, FlipReversesOutOfPlaceAndInPlace)
{
    for (const int count : { 1, 2, 5, 8 })
    {
        std::vector<float> source (static_cast<std::size_t> (count));
        std::iota (source.begin(), source.end(), 1.0f);
        // Taken before the calls, since the in-place flip below overwrites the source.
        const std::vector<float> reversed (source.rbegin(), source.rend());

        std::vector<float> dest (source.size());
        EXPECT_EQ (flip (source.data(), dest.data(), count), VectorStatus::ok);
        EXPECT_EQ (dest, reversed) << count;

        // In place, both ends of a pair have to be read before either is written; otherwise one
        // half would be mirrored over the other. With an odd count the middle element stays put.
        EXPECT_EQ (flip (source.data(), source.data(), count), VectorStatus::ok);
        EXPECT_EQ (source, reversed) << count;
    }
}

TEST (VectorCopyTest, SampleUpInsertsZerosAroundThePhase)
{
    const std::vector<float> source { 1, 2, 3 };
    // The output holds count times factor elements. Source element i lands at 3 * i + 1, so at 1,
    // 4 and 7, and the 9s show that the gaps are really written with zeros.
    std::vector<float> dest (9, 9.0f);
    EXPECT_EQ (sampleUp (source.data(), 3, dest.data(), 3, 1), VectorStatus::ok);
    EXPECT_EQ (dest, (std::vector<float> { 0, 1, 0, 0, 2, 0, 0, 3, 0 }));

    std::vector<float> plain (3);
    // Factor 1 with phase 0 leaves no gaps and amounts to a plain copy.
    EXPECT_EQ (sampleUp (source.data(), 3, plain.data(), 1, 0), VectorStatus::ok);
    EXPECT_EQ (plain, source);
}

TEST (VectorCopyTest, SampleUpRejectsFactorAndPhaseOutsideTheirRange)
{
    const std::vector<float> source { 1, 2 };
    std::vector<float> dest (4, 9.0f);
    // The factor must be at least 1 and the phase must lie from 0 to factor - 1, so with factor 2
    // a phase of 2 is already too large.
    EXPECT_EQ (sampleUp (source.data(), 2, dest.data(), 0, 0), VectorStatus::sampleFactorError);
    EXPECT_EQ (sampleUp (source.data(), 2, dest.data(), 2, 2), VectorStatus::samplePhaseError);
    EXPECT_EQ (sampleUp (source.data(), 2, dest.data(), 2, -1), VectorStatus::samplePhaseError);
    EXPECT_EQ (dest, std::vector<float> (4, 9.0f));
}

TEST (VectorCopyTest, ConvertWidensExactlyAndNarrowsToNearest)
{
    const std::vector<float> floats { 0.1f, -3.0f, 1.0e-20f };
    std::vector<double> widened (3);
    EXPECT_EQ (convert (floats.data(), widened.data(), 3), VectorStatus::ok);
    // Widening is exact, so the result is the double value of the float 0.1f, which is not the
    // double 0.1.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ (widened[i], static_cast<double> (floats[i]));

    // Floats just above 1 are about 1.2e-7 apart, so 1 + 1e-12 rounds to 1.
    const std::vector<double> doubles { 0.1, 1.0 + 1.0e-12, -2.5 };
    std::vector<float> narrowed (3);
    EXPECT_EQ (convert (doubles.data(), narrowed.data(), 3), VectorStatus::ok);
    EXPECT_EQ (narrowed, (std::vector<float> { 0.1f, 1.0f, -2.5f }));

    EXPECT_EQ (convert (doubles.data(), narrowed.data(), 0), VectorStatus::sizeError);
    // The cast gives the null pointer a type, which makes this plainly the double to float
    // conversion.
    EXPECT_EQ (convert (static_cast<const double*> (nullptr), narrowed.data(), 3), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
