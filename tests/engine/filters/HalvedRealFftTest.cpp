/*
 * Compares a real FFT that runs in separate steps with the whole transform done by RealFft, across
 * sizes, split depths and input shapes. Inputs come from signalCases or makeRandomSpectrum, pass
 * through forwardInSteps or inverseInSteps, and are judged by relativeDifference against a
 * tolerance that grows with the size and the levels. setSize has to come before the steps, which
 * then run in ascending order from 0 to getNumSteps() - 1. Further tests pin down which step may
 * touch the caller's buffers, that the steps allocate nothing, and what a refused size leaves
 * behind.
 */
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

// Checked at compile time: if the class becomes copyable, this stops the build before a test can
// run.
static_assert (! std::is_copy_constructible_v<HalvedRealFft> && ! std::is_copy_assignable_v<HalvedRealFft>);

using Complex = std::complex<float>;

/** The splits of the tests: halves, quarters and eighths. */
constexpr int mostLevels = 3;

/** The sizes of the tests for a split: every power of two from the smallest the levels allow
    (halves of 2 points at the deepest level) to 65536. */
std::vector<int> allSizes (int levels)
{
    std::vector<int> sizes;
    // Starts at 4 for one level, 8 for two and 16 for three, so halving it levels times leaves 2
    // points. Doubling a power of two lands exactly on 65536, which is therefore included.
    for (int size = 2 << levels; size <= 65536; size *= 2)
        sizes.push_back (size);
    return sizes;
}

/** Float rounding of a transform of this size, relative to the largest value of its result: a
    few units in the last place per stage. */
double roundingTolerance (int size)
{
    // For 1024 points log2 is 10, which gives 4.0e-6. The tests multiply this by levels, so a
    // split into quarters may differ by 8.0e-6.
    return 4.0e-7 * std::log2 (static_cast<double> (size));
}

struct SignalCase
{
    const char* name;
    // makeSignal calls this in ascending order of n with one generator for the whole signal, so a
    // case that draws noise depends on that order. The deterministic cases ignore the generator.
    std::function<float (int n, int size, test::TestNoise&)> sample;
};

// The list is built on the first call and shared by reference afterwards. The random case has to
// stay first, because several tests take front() as their noise signal.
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
        { "quarter turn",
          [] (int n, int, test::TestNoise&) { return static_cast<float> (std::cos (0.5 * 3.141592653589793 * n + 0.3)); } },
    };
    return cases;
}

Signal32 makeSignal (const SignalCase& signalCase, int size)
{
    // The seed depends on the size alone, so the split depth and the order of the tests have no
    // influence on it.
    test::TestNoise noise (17u + static_cast<unsigned> (size));
    Signal32 signal (1, size);
    for (int n = 0; n < size; ++n)
        signal.getWritePointer (0)[n] = signalCase.sample (n, size, noise);
    return signal;
}

/** A spectrum of a real signal: random bins, bin 0 and bin N / 2 real. */
ComplexSignal32 makeRandomSpectrum (int size)
{
    // A different base from the one in makeSignal keeps the two seeds apart at the same size.
    test::TestNoise noise (91u + static_cast<unsigned> (size));
    ComplexSignal32 spectrum (1, size / 2 + 1);
    // The loop includes size / 2: for 8 points, bins 0 and 4 are real and bins 1 to 3 complex. The
    // braces also fix the order of the draws, real part before imaginary part.
    for (int k = 0; k <= size / 2; ++k)
        spectrum.getWritePointer (0)[k] = { noise.uniform (1.0f), k == 0 || k == size / 2 ? 0.0f : noise.uniform (1.0f) };
    return spectrum;
}

// Serves rows of floats and of complex values alike, since std::abs gives the modulus for the
// latter. A count of 0 gives 0.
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
    // One scale serves the whole row, because single bins may rightly be zero, as most are for DC,
    // and have no useful relative error. The floor keeps the division defined when expected is all
    // zeros; a difference of 1.0e-6 then becomes 1.0e24 and fails.
    return largest / std::max (largestMagnitude (expected, count), 1.0e-30);
}

/** Every step of the forward transform of input into spectrum. */
void forwardInSteps (HalvedRealFft& split, const Signal32& input, ComplexSignal32& spectrum)
{
    // The spectrum is complete only after the last step, so the loop can't stop early or change
    // its order.
    for (int step = 0; step < split.getNumSteps(); ++step)
        split.forwardStep (step, input.getReadPointer (0), spectrum.getWritePointer (0));
}

/** Every step of the inverse transform of spectrum into output. */
void inverseInSteps (HalvedRealFft& split, const ComplexSignal32& spectrum, Signal32& output)
{
    for (int step = 0; step < split.getNumSteps(); ++step)
        split.inverseStep (step, spectrum.getReadPointer (0), output.getWritePointer (0));
}

//==============================================================================
TEST (HalvedRealFftTest, ForwardEqualsTheWholeTransformForEverySizeSplitAndInput)
{
    for (int levels = 1; levels <= mostLevels; ++levels)
        for (const int size : allSizes (levels))
        {
            // One object transforms all the signals of a size in turn, so anything wrongly carried
            // over from the previous signal shows up as a difference.
            HalvedRealFft split;
            split.setSize (size, levels);
            ASSERT_EQ (split.getSize(), size);
            ASSERT_EQ (split.getNumBins(), size / 2 + 1);
            // Levels 1, 2 and 3 give 2, 4 and 8 steps, as many as the split has parts.
            ASSERT_EQ (split.getNumSteps(), 1 << levels);
            RealFft whole;
            for (const auto& signalCase : signalCases())
            {
                const Signal32 input = makeSignal (signalCase, size);
                const ComplexSignal32 expected = whole.forward (input);

                ComplexSignal32 actual (1, size / 2 + 1);
                forwardInSteps (split, input, actual);
                EXPECT_LE (relativeDifference (actual.getReadPointer (0), expected.getReadPointer (0), size / 2 + 1),
                           levels * roundingTolerance (size))
                    << "size " << size << ", levels " << levels << ", " << signalCase.name;
            }
        }
}

TEST (HalvedRealFftTest, InverseEqualsTheWholeTransformForEverySizeSplitAndSpectrum)
{
    for (int levels = 1; levels <= mostLevels; ++levels)
        for (const int size : allSizes (levels))
        {
            HalvedRealFft halved;
            halved.setSize (size, levels);
            RealFft whole;

            // Random bins, and the spectra of the edge signals (DC, Nyquist, impulses).
            std::vector<std::pair<std::string, ComplexSignal32>> spectra { { "random", makeRandomSpectrum (size) } };
            // These spectra come from the whole transform, so an error in the split forward
            // direction can't mask one in the inverse. The list has a random signal of its own, so
            // that name appears twice per size in the failure messages.
            for (const auto& signalCase : signalCases())
                spectra.emplace_back (signalCase.name, whole.forward (makeSignal (signalCase, size)));

            for (const auto& [name, spectrum] : spectra)
            {
                const Signal32 expected = whole.inverse (spectrum);
                Signal32 actual (1, size);
                inverseInSteps (halved, spectrum, actual);
                // Neither side is rescaled, so this also requires the split inverse to carry the
                // same factor as RealFft's.
                EXPECT_LE (relativeDifference (actual.getReadPointer (0), expected.getReadPointer (0), size),
                           levels * roundingTolerance (size))
                    << "size " << size << ", levels " << levels << ", " << name;
            }
        }
}

TEST (HalvedRealFftTest, ForwardThenInverseGivesTheInputTimesTheSize)
{
    constexpr int size = 2048;
    HalvedRealFft halved;
    halved.setSize (size, 2);
    const Signal32 input = makeSignal (signalCases().front(), size);
    ComplexSignal32 spectrum (1, size / 2 + 1);
    Signal32 restored (1, size);
    forwardInSteps (halved, input, spectrum);
    inverseInSteps (halved, spectrum, restored);
    // The tolerance grows with the size because the restored values do: a sample of 0.5 has to
    // come back as 1024, within about 0.02.
    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (restored.getReadPointer (0)[n], input.getReadPointer (0)[n] * size, 1.0e-5 * size) << n;
}

TEST (HalvedRealFftTest, OnlyTheFirstStepReadsTheCallersInputAndOnlyTheLastWritesTheOutput)
{
    // Callers spread the steps over blocks and reuse their buffers meanwhile: each step after
    // the first may read only what the object keeps, and the output is the caller's until the
    // last step.
    constexpr int size = 512;
    RealFft whole;
    Signal32 input = makeSignal (signalCases().front(), size);
    const ComplexSignal32 expectedSpectrum = whole.forward (input);
    const Signal32 expectedSignal = whole.inverse (expectedSpectrum);
    for (int levels = 1; levels <= mostLevels; ++levels)
    {
        HalvedRealFft split;
        split.setSize (size, levels);
        const int last = split.getNumSteps() - 1;

        // Works on a copy, as the samples get overwritten below and the next level needs the input
        // intact.
        Signal32 scribbled = input;
        ComplexSignal32 spectrum (1, size / 2 + 1);
        const Complex marker (5.0f, -2.0f);
        std::fill (spectrum.getWritePointer (0), spectrum.getWritePointer (0) + size / 2 + 1, marker);
        for (int step = 0; step < last; ++step)
        {
            split.forwardStep (step, scribbled.getReadPointer (0), spectrum.getWritePointer (0));
            // Step 0 has to take in all it needs from the input. A later step that read it again
            // would see 7s, and the comparison after the last step would fail.
            std::fill (scribbled.getWritePointer (0), scribbled.getWritePointer (0) + size, 7.0f);
            // Bin 128 stands for the whole row here; it has to hold the marker until the last step
            // runs.
            ASSERT_EQ (spectrum.getReadPointer (0)[size / 4], marker) << "levels " << levels << ", step " << step;
        }
        // Kept out of the loop because this step is the one allowed to write the spectrum. With at
        // least one level, last is 1 or more, so the input has already been overwritten by now.
        split.forwardStep (last, scribbled.getReadPointer (0), spectrum.getWritePointer (0));
        EXPECT_LE (relativeDifference (spectrum.getReadPointer (0), expectedSpectrum.getReadPointer (0), size / 2 + 1),
                   levels * roundingTolerance (size))
            << "levels " << levels;

        // Starts from the whole transform's spectrum, so the inverse half of the test doesn't
        // depend on the forward half above.
        ComplexSignal32 scribbledSpectrum = expectedSpectrum;
        Signal32 output (1, size, -3.0f);
        for (int step = 0; step < last; ++step)
        {
            split.inverseStep (step, scribbledSpectrum.getReadPointer (0), output.getWritePointer (0));
            std::fill (scribbledSpectrum.getWritePointer (0), scribbledSpectrum.getWritePointer (0) + size / 2 + 1,
                       Complex (3.0f, 1.0f));
            ASSERT_EQ (output.getReadPointer (0)[1], -3.0f) << "levels " << levels << ", step " << step;
        }
        split.inverseStep (last, scribbledSpectrum.getReadPointer (0), output.getWritePointer (0));
        EXPECT_LE (relativeDifference (output.getReadPointer (0), expectedSignal.getReadPointer (0), size),
                   levels * roundingTolerance (size))
            << "levels " << levels;
    }
}

TEST (HalvedRealFftTest, TheStepsAllocateNothing)
{
    constexpr int size = 4096;
    for (int levels = 1; levels <= mostLevels; ++levels)
    {
        HalvedRealFft split;
        split.setSize (size, levels);
        const Signal32 input = makeSignal (signalCases().front(), size);
        ComplexSignal32 spectrum (1, size / 2 + 1);
        Signal32 output (1, size);

        // Created after setSize and the signals have made their allocations, so that only the
        // steps are counted.
        const test::AllocationGuard guard;
        forwardInSteps (split, input, spectrum);
        inverseInSteps (split, spectrum, output);
        EXPECT_EQ (guard.getThreadAllocationCount(), 0) << "levels " << levels;
    }
}

TEST (HalvedRealFftTest, SizesThatCannotBeSplitThrowAndLeaveTheObjectReleased)
{
    // The cases cover zero, negative and odd sizes, sizes that aren't powers of two, zero levels,
    // and sizes too small for their levels. 8 points at three levels would end in parts of 1
    // point, whereas the smallest size used above for that depth is 16.
    struct SplitCase
    {
        int size;
        int levels;
    };
    for (const auto& [size, levels] :
         { SplitCase { 0, 1 }, SplitCase { 1, 1 }, SplitCase { 2, 1 }, SplitCase { 6, 1 }, SplitCase { 1000, 1 },
           SplitCase { -8, 1 }, SplitCase { 4, 2 }, SplitCase { 8, 3 }, SplitCase { 64, 0 } })
    {
        HalvedRealFft split;
        // A valid size comes first, so the zeros checked below show that the failed call released
        // it. On an object that never had a size they could simply be the initial values.
        split.setSize (16, 2);
        EXPECT_THROW (split.setSize (size, levels), std::runtime_error) << size << ", levels " << levels;
        EXPECT_EQ (split.getSize(), 0) << size;
        EXPECT_EQ (split.getNumBins(), 0) << size;
        EXPECT_EQ (split.getNumSteps(), 0) << size;
    }
}

} // namespace
} // namespace kelm::audio
