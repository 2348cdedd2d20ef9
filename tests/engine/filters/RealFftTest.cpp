/*
 * Checks the real FFT against a direct DFT sum and pins the behaviour callers rely on. The forward
 * transform turns size real samples per channel into size / 2 + 1 bins, and the inverse turns them
 * back without dividing by the size. The object takes its size from whatever it is given, so one
 * RealFft moves between sizes within a test. Bad arguments must throw with a known message start,
 * outputs must not write through buffers shared with copies, and the aligned block counters show
 * what is allocated and freed.
 */
#include "engine/filters/RealFft.h"

#include "platform/vector/AlignedMemory.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

// Breaks the build rather than a test if RealFft becomes copyable. Moves are not checked.
static_assert (! std::is_copy_constructible_v<RealFft> && ! std::is_copy_assignable_v<RealFft>);

using platform::twoPi;

/** Two channels of different content, so that a mix-up of rows shows. */
Signal32 makeTestSignal (int numSamples)
{
    Signal32 signal (2, numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        signal.getWritePointer (0)[n] = static_cast<float> (std::sin (0.31 * n) + 0.2);
        // Steps from -0.3 to 0.3 with period seven, which divides no power of two, so the energy
        // spreads over many bins instead of a few.
        signal.getWritePointer (1)[n] = static_cast<float> (n % 7) * 0.1f - 0.3f;
    }
    return signal;
}

// Recomputes bins 0 to size / 2 by the defining sum in double precision, which costs size squared
// steps per channel, so keep sizes small. The tolerance grows with the size because the transform
// is unscaled: 0.0512 at 512. A failing ASSERT leaves only this helper, and the calling test goes
// on.
void expectMatchesDirectDft (const Signal32& input, const ComplexSignal32& spectrum)
{
    const int size = input.getNumSamples();
    ASSERT_EQ (spectrum.getNumChannels(), input.getNumChannels());
    ASSERT_GE (spectrum.getNumSamples(), size / 2 + 1);
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int k = 0; k <= size / 2; ++k)
        {
            // Starts at zero. The phase below is evaluated from left to right beginning with
            // twoPi, so k * n / size is never an integer division that would truncate.
            std::complex<double> expected;
            for (int n = 0; n < size; ++n)
                expected += static_cast<double> (input.getReadPointer (c)[n]) * std::polar (1.0, -twoPi * k * n / size);
            const auto actual = spectrum.getReadPointer (c)[k];
            ASSERT_NEAR (actual.real(), expected.real(), 1.0e-4 * size) << "size " << size << " c" << c << " bin " << k;
            ASSERT_NEAR (actual.imag(), expected.imag(), 1.0e-4 * size) << "size " << size << " c" << c << " bin " << k;
        }
}

// Passes only if the operation throws a runtime_error whose message begins with textStart; rfind
// from position 0 is a prefix test, so details after it may change. Exceptions of another type are
// not caught here and fail the test in the framework.
void expectVectorException (const std::function<void()>& operation, const std::string& textStart)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception, expected: " << textStart;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()).rfind (textStart, 0), 0u) << error.what();
    }
}

//==============================================================================
TEST (RealFftTest, ForwardMatchesADirectDftPerChannel)
{
    for (const int size : { 4, 32, 512 })
    {
        RealFft fft;
        const Signal32 input = makeTestSignal (size);
        const ComplexSignal32 spectrum = fft.forward (input);
        EXPECT_EQ (spectrum.getNumSamples(), size / 2 + 1);
        EXPECT_EQ (fft.getSize(), size);
        // The order is the exponent of two: 2, 5 and 9 for these sizes.
        EXPECT_EQ (fft.getOrder(), static_cast<int> (std::log2 (size)));
        expectMatchesDirectDft (input, spectrum);
    }
}

// Neither direction scales, so a sample of 0.2 comes back as about 204.8. Code that wants the
// original level has to divide by the size itself.
TEST (RealFftTest, ForwardThenInverseGivesTheInputTimesTheSize)
{
    constexpr int size = 1024;
    RealFft fft;
    const Signal32 input = makeTestSignal (size);
    const Signal32 restored = fft.inverse (fft.forward (input));
    ASSERT_EQ (restored.getNumChannels(), 2);
    ASSERT_EQ (restored.getNumSamples(), size);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (restored.getReadPointer (c)[n], input.getReadPointer (c)[n] * size, 1.0e-5 * size) << c << " " << n;
}

TEST (RealFftTest, InverseOverwritingTheInputGivesTheSameSignalAndLeavesCopiesAlone)
{
    RealFft fft;
    const Signal32 input = makeTestSignal (256);
    const ComplexSignal32 spectrum = fft.forward (input);
    const Signal32 expected = fft.inverse (spectrum);

    // A copy shares the spectrum's buffer: the transform must not work in the shared rows.
    ComplexSignal32 scratch = spectrum;
    // Holds values rather than another ComplexSignal32, which would share the very buffer being
    // watched and so change along with it.
    const std::vector<std::complex<float>> before (spectrum.getReadPointer (1),
                                                   spectrum.getReadPointer (1) + spectrum.getNumSamples());
    Signal32 output (2, 256);
    fft.inverseOverwritingInput (scratch, output);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (rowOf (output, c), rowOf (expected, c)) << c;
    EXPECT_EQ (
        std::vector<std::complex<float>> (spectrum.getReadPointer (1), spectrum.getReadPointer (1) + spectrum.getNumSamples()),
        before);

    // One sample short of the 256 that 129 bins produce.
    Signal32 shortOutput (2, 255);
    expectVectorException ([&] { fft.inverseOverwritingInput (scratch, shortOutput); }, "IPP exception: ippStsSizeErr");
}

TEST (RealFftTest, ForwardChannelTransformsOneRowLikeForward)
{
    RealFft fft;
    const Signal32 input = makeTestSignal (128);
    const ComplexSignal32 expected = fft.forward (input);

    ComplexSignal32 spectrum (2, 65);
    // Gives row 0 known zeros, so that a transform written to the wrong row shows up in the check
    // of bin 3.
    std::fill (spectrum.getWritePointer (0), spectrum.getWritePointer (0) + 65, std::complex<float> {});
    fft.forwardChannel (input, 1, spectrum);
    EXPECT_EQ (std::vector<std::complex<float>> (spectrum.getReadPointer (1), spectrum.getReadPointer (1) + 65),
               std::vector<std::complex<float>> (expected.getReadPointer (1), expected.getReadPointer (1) + 65));
    EXPECT_EQ (spectrum.getReadPointer (0)[3], std::complex<float> {}) << "only the asked row is written";

    // Valid channels are 0 and 1, so 2 is the first one past the end. A bad channel is reported as
    // a bad argument, not as a size error.
    expectVectorException ([&] { fft.forwardChannel (input, 2, spectrum); }, "IPP exception: ippStsBadArgErr");
    expectVectorException ([&] { fft.forwardChannel (input, -1, spectrum); }, "IPP exception: ippStsBadArgErr");
}

TEST (RealFftTest, ANewInputSizeReinitialisesTheTransform)
{
    RealFft fft;
    fft.setSize (4096);
    EXPECT_EQ (fft.getSize(), 4096);

    const Signal32 input = makeTestSignal (64);
    ComplexSignal32 spectrum (2, 33);
    fft.forward (input, spectrum);
    EXPECT_EQ (fft.getSize(), 64);
    expectMatchesDirectDft (input, spectrum);

    // The inverse sizes itself from the bin count: 17 bins are a transform of 32.
    const Signal32 shortInput = makeTestSignal (32);
    // A temporary RealFft makes this spectrum so that fft is still at 64 when the inverse runs.
    // Using fft here would already switch it to 32, and the check of the inverse's own resizing
    // would prove nothing.
    const ComplexSignal32 shortSpectrum = RealFft().forward (shortInput);
    const Signal32 back = fft.inverse (shortSpectrum);
    EXPECT_EQ (fft.getSize(), 32);
    EXPECT_EQ (back.getNumSamples(), 32);
    // Sample 5 of the second channel is 5 * 0.1 - 0.3 = 0.2, so the unscaled result is near 6.4.
    EXPECT_NEAR (back.getReadPointer (1)[5], shortInput.getReadPointer (1)[5] * 32, 1.0e-4);
}

// A size of 1000 must not quietly become 512. The failed call also discards the earlier transform
// of 512, leaving the object uninitialised with size 0, so a caller that catches the exception has
// to set a size again.
TEST (RealFftTest, SizesThatAreNotPowersOfTwoThrowInsteadOfShrinking)
{
    RealFft fft;
    fft.setSize (512);
    expectVectorException ([&] { fft.setSize (1000); }, "IPP exception: ippStsFftOrderErr");
    EXPECT_FALSE (fft.isInitialised());
    EXPECT_EQ (fft.getSize(), 0);

    expectVectorException ([&] { fft.forward (makeTestSignal (1000)); }, "IPP exception: ippStsFftOrderErr");
    expectVectorException ([&] { RealFft::prepare (48000); }, "IPP exception: ippStsFftOrderErr");
    // Zero is refused as a size, with a different status from a length that is no power of two.
    expectVectorException ([&] { fft.setSize (0); }, "IPP exception: ippStsSizeErr");

    // An inverse from 10 bins would be a transform of 18.
    expectVectorException ([&] { fft.inverse (ComplexSignal32 (1, 10)); }, "IPP exception: ippStsFftOrderErr");
}

// Each output is one short: 8 bins where 16 samples need 9, one channel where the input has two,
// and 15 samples where 9 bins give 16.
TEST (RealFftTest, TooSmallOutputsAreRejected)
{
    RealFft fft;
    const Signal32 input = makeTestSignal (16);
    ComplexSignal32 fewBins (2, 8);
    expectVectorException ([&] { fft.forward (input, fewBins); }, "IPP exception: ippStsSizeErr");
    ComplexSignal32 fewChannels (1, 9);
    expectVectorException ([&] { fft.forward (input, fewChannels); }, "IPP exception: ippStsSizeErr");

    const ComplexSignal32 spectrum = fft.forward (input);
    Signal32 shortOutput (2, 15);
    expectVectorException ([&] { fft.inverse (spectrum, shortOutput); }, "IPP exception: ippStsSizeErr");
}

TEST (RealFftTest, OutputsAreMadeUniqueBeforeTheyAreWritten)
{
    RealFft fft;
    const Signal32 input = makeTestSignal (8);
    ComplexSignal32 spectrum (2, 5);
    spectrum.getWritePointer (0)[0] = { 42.0f, 0.0f };
    // Shares the buffer with spectrum until one of them is written, so forward has to detach its
    // output first or the 42 would vanish from this copy too. The real result in that bin is about
    // 7.02, which cannot be mistaken for the marker.
    const ComplexSignal32 keep = spectrum;
    fft.forward (input, spectrum);
    EXPECT_EQ (keep.getReadPointer (0)[0], std::complex<float> (42.0f, 0.0f));
    EXPECT_NE (spectrum.getReadPointer (0)[0], std::complex<float> (42.0f, 0.0f));

    Signal32 output (2, 8, 7.0f);
    const Signal32 keepOutput = output;
    fft.inverse (spectrum, output);
    EXPECT_EQ (rowOf (keepOutput, 1), std::vector<float> (8, 7.0f));
}

// With no samples the channel count is kept but there are no bins, not the single one that size /
// 2 + 1 would give, and the transform stays uninitialised.
TEST (RealFftTest, EmptyInputsDoNothing)
{
    RealFft fft;
    const ComplexSignal32 spectrum = fft.forward (Signal32 (2, 0));
    EXPECT_EQ (spectrum.getNumChannels(), 2);
    EXPECT_TRUE (spectrum.isEmpty());
    EXPECT_FALSE (fft.isInitialised());
    EXPECT_TRUE (fft.inverse (ComplexSignal32 (1, 0)).isEmpty());
}

TEST (RealFftTest, ReleaseFreesTheBuffersAndTheNextUseInitialisesAgain)
{
    // The count covers the whole process, so only differences from this value mean anything. The
    // inner scope ends before the last check so that the destructor's release is counted as well.
    const auto liveBefore = platform::getLiveAlignedBlockCount();
    {
        RealFft fft;
        fft.setSize (256);
        EXPECT_GT (platform::getLiveAlignedBlockCount(), liveBefore);
        fft.release();
        EXPECT_FALSE (fft.isInitialised());
        EXPECT_EQ (fft.getSize(), 0);
        EXPECT_EQ (platform::getLiveAlignedBlockCount(), liveBefore);

        const Signal32 input = makeTestSignal (128);
        expectMatchesDirectDft (input, fft.forward (input));
    }
    EXPECT_EQ (platform::getLiveAlignedBlockCount(), liveBefore);
}

TEST (RealFftTest, APreparedSizeNeedsOnlyTheWorkBuffer)
{
    RealFft::prepare (1 << 18);
    // Taken after prepare, so that only setSize is measured. The count must rise by exactly one: a
    // second aligned allocation for an already prepared size fails the test.
    const auto before = platform::getAlignedAllocationCount();
    RealFft fft;
    fft.setSize (1 << 18);
    EXPECT_EQ (platform::getAlignedAllocationCount(), before + 1);
}

} // namespace
} // namespace kelm::audio
