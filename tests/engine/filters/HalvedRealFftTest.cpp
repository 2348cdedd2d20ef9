#include "engine/filters/HalvedRealFft.h"

#include "engine/filters/RealFft.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm::audio
{
namespace
{

static_assert (! std::is_copy_constructible_v<HalvedRealFft> && ! std::is_copy_assignable_v<HalvedRealFft>);

using Complex = std::complex<float>;

/** The sizes of the tests: every power of two from 4 to 65536. */
std::vector<int> allSizes()
{
    std::vector<int> sizes;
    for (int size = 4; size <= 65536; size *= 2)
        sizes.push_back (size);
    return sizes;
}

/** Float rounding of a transform of this size, relative to the largest value of its result: a
    few units in the last place per stage. */
double roundingTolerance (int size)
{
    return 4.0e-7 * std::log2 (static_cast<double> (size));
}

struct SignalCase
{
    const char* name;
    std::function<float (int n, int size, test::TestNoise&)> sample;
};

const std::vector<SignalCase>& signalCases()
{
    static const std::vector<SignalCase> cases {
        { "random", [] (int, int, test::TestNoise& noise) { return noise.uniform (1.0f); } },
        { "DC", [] (int, int, test::TestNoise&) { return 0.5f; } },
        { "Nyquist", [] (int n, int, test::TestNoise&) { return n % 2 == 0 ? 1.0f : -1.0f; } },
        { "impulse at 0", [] (int n, int, test::TestNoise&) { return n == 0 ? 1.0f : 0.0f; } },
        { "impulse at 1", [] (int n, int, test::TestNoise&) { return n == 1 ? 1.0f : 0.0f; } },
        { "impulse at the end", [] (int n, int size, test::TestNoise&) { return n == size - 1 ? 1.0f : 0.0f; } },
        // A quarter of the way round per sample: its energy sits in bin N / 4, where the two halves
        // of the spectrum meet.
        { "quarter turn", [] (int n, int, test::TestNoise&) { return static_cast<float> (std::cos (0.5 * 3.141592653589793 * n + 0.3)); } },
    };
    return cases;
}

Signal32 makeSignal (const SignalCase& signalCase, int size)
{
    test::TestNoise noise (17u + static_cast<unsigned> (size));
    Signal32 signal (1, size);
    for (int n = 0; n < size; ++n)
        signal.getWritePointer (0)[n] = signalCase.sample (n, size, noise);
    return signal;
}

/** A spectrum of a real signal: random bins, bin 0 and bin N / 2 real. */
ComplexSignal32 makeRandomSpectrum (int size)
{
    test::TestNoise noise (91u + static_cast<unsigned> (size));
    ComplexSignal32 spectrum (1, size / 2 + 1);
    for (int k = 0; k <= size / 2; ++k)
        spectrum.getWritePointer (0)[k] = { noise.uniform (1.0f), k == 0 || k == size / 2 ? 0.0f : noise.uniform (1.0f) };
    return spectrum;
}

template <typename Value>
double largestMagnitude (const Value* values, int count)
{
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max (largest, static_cast<double> (std::abs (values[i])));
    return largest;
}

/** The largest difference between two rows, relative to the largest magnitude of expected. */
template <typename Value>
double relativeDifference (const Value* actual, const Value* expected, int count)
{
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max (largest, static_cast<double> (std::abs (actual[i] - expected[i])));
    return largest / std::max (largestMagnitude (expected, count), 1.0e-30);
}

/** Both halves of the forward transform of input into spectrum, then both of the inverse into
    output. */
void transformThereAndBack (HalvedRealFft& halved, const Signal32& input, ComplexSignal32& spectrum, Signal32& output)
{
    halved.forwardFirstHalf (input.getReadPointer (0));
    halved.forwardSecondHalf (spectrum.getWritePointer (0));
    halved.inverseFirstHalf (spectrum.getReadPointer (0));
    halved.inverseSecondHalf (output.getWritePointer (0));
}

//==============================================================================
TEST (HalvedRealFftTest, ForwardEqualsTheWholeTransformForEverySizeAndInput)
{
    for (const int size : allSizes())
    {
        HalvedRealFft halved;
        halved.setSize (size);
        ASSERT_EQ (halved.getSize(), size);
        ASSERT_EQ (halved.getNumBins(), size / 2 + 1);
        RealFft whole;
        for (const auto& signalCase : signalCases())
        {
            const Signal32 input = makeSignal (signalCase, size);
            const ComplexSignal32 expected = whole.forward (input);

            ComplexSignal32 actual (1, size / 2 + 1);
            halved.forwardFirstHalf (input.getReadPointer (0));
            halved.forwardSecondHalf (actual.getWritePointer (0));
            EXPECT_LE (relativeDifference (actual.getReadPointer (0), expected.getReadPointer (0), size / 2 + 1), roundingTolerance (size))
                << "size " << size << ", " << signalCase.name;
        }
    }
}

TEST (HalvedRealFftTest, InverseEqualsTheWholeTransformForEverySizeAndSpectrum)
{
    for (const int size : allSizes())
    {
        HalvedRealFft halved;
        halved.setSize (size);
        RealFft whole;

        // Random bins, and the spectra of the edge signals (DC, Nyquist, impulses).
        std::vector<std::pair<std::string, ComplexSignal32>> spectra { { "random", makeRandomSpectrum (size) } };
        for (const auto& signalCase : signalCases())
            spectra.emplace_back (signalCase.name, whole.forward (makeSignal (signalCase, size)));

        for (const auto& [name, spectrum] : spectra)
        {
            const Signal32 expected = whole.inverse (spectrum);
            Signal32 actual (1, size);
            halved.inverseFirstHalf (spectrum.getReadPointer (0));
            halved.inverseSecondHalf (actual.getWritePointer (0));
            EXPECT_LE (relativeDifference (actual.getReadPointer (0), expected.getReadPointer (0), size), roundingTolerance (size))
                << "size " << size << ", " << name;
        }
    }
}

TEST (HalvedRealFftTest, ForwardThenInverseGivesTheInputTimesTheSize)
{
    constexpr int size = 2048;
    HalvedRealFft halved;
    halved.setSize (size);
    const Signal32 input = makeSignal (signalCases().front(), size);
    ComplexSignal32 spectrum (1, size / 2 + 1);
    Signal32 restored (1, size);
    transformThereAndBack (halved, input, spectrum, restored);
    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (restored.getReadPointer (0)[n], input.getReadPointer (0)[n] * size, 1.0e-5 * size) << n;
}

TEST (HalvedRealFftTest, TheSecondHalfNeedsNothingOfTheCallersDataFromTheFirst)
{
    // Callers spread the halves over blocks and reuse their buffers meanwhile: each half may
    // read only what the object keeps.
    constexpr int size = 512;
    HalvedRealFft halved;
    halved.setSize (size);
    RealFft whole;

    Signal32 input = makeSignal (signalCases().front(), size);
    const ComplexSignal32 expectedSpectrum = whole.forward (input);
    halved.forwardFirstHalf (input.getReadPointer (0));
    std::fill (input.getWritePointer (0), input.getWritePointer (0) + size, 7.0f);
    ComplexSignal32 spectrum (1, size / 2 + 1);
    halved.forwardSecondHalf (spectrum.getWritePointer (0));
    EXPECT_LE (relativeDifference (spectrum.getReadPointer (0), expectedSpectrum.getReadPointer (0), size / 2 + 1), roundingTolerance (size));

    const Signal32 expectedSignal = whole.inverse (expectedSpectrum);
    halved.inverseFirstHalf (spectrum.getReadPointer (0));
    std::fill (spectrum.getWritePointer (0), spectrum.getWritePointer (0) + size / 2 + 1, Complex (3.0f, 1.0f));
    Signal32 output (1, size);
    halved.inverseSecondHalf (output.getWritePointer (0));
    EXPECT_LE (relativeDifference (output.getReadPointer (0), expectedSignal.getReadPointer (0), size), roundingTolerance (size));
}

TEST (HalvedRealFftTest, TheHalvesAllocateNothing)
{
    constexpr int size = 4096;
    HalvedRealFft halved;
    halved.setSize (size);
    const Signal32 input = makeSignal (signalCases().front(), size);
    ComplexSignal32 spectrum (1, size / 2 + 1);
    Signal32 output (1, size);

    const test::AllocationGuard guard;
    transformThereAndBack (halved, input, spectrum, output);
    EXPECT_EQ (guard.getThreadAllocationCount(), 0);
}

TEST (HalvedRealFftTest, SizesThatCannotBeHalvedThrowAndLeaveTheObjectReleased)
{
    for (const int size : { 0, 1, 2, 6, 1000, -8 })
    {
        HalvedRealFft halved;
        halved.setSize (8);
        EXPECT_THROW (halved.setSize (size), std::runtime_error) << size;
        EXPECT_EQ (halved.getSize(), 0) << size;
        EXPECT_EQ (halved.getNumBins(), 0) << size;
    }
}

} // namespace
} // namespace kelm::audio
