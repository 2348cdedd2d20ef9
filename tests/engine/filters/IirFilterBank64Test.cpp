/*
 * Tests a double-precision IIR filter bank that runs one set of coefficients on all its channels
 * and keeps each channel's memory between process calls. The parameterised test filters noise in
 * uneven blocks and compares it with referenceFilter, which evaluates the difference equation
 * directly. The remaining tests mostly turn on what survives a call: a retune at the same shape
 * keeps the memory, a new channel count or a reset clears it, and refused coefficients change
 * nothing.
 */
#include "engine/filters/IirFilterBank64.h"

#include "engine/filters/FilterDesign.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace kelm::audio::iir_filter_bank64_test
{
namespace
{

using testing::rowOf;

// Making the bank copyable would stop this file from compiling.
static_assert (! std::is_copy_constructible_v<IirFilterBank64> && ! std::is_copy_assignable_v<IirFilterBank64>);

constexpr double sampleRate = 48000.0;

/** The difference equation in double, straight from the unnormalised taps. */
std::vector<double> referenceFilter (const IirCoefficients& filter, const std::vector<double>& input)
{
    // The length of b also bounds the reads from a, so a must be at least as long.
    const std::size_t numTaps = filter.b.size();
    std::vector<double> output (input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        double acc = 0.0;
        // The test k <= n treats everything before the first sample as zero: at n = 1 a
        // second-order filter sums only input[1] and input[0].
        for (std::size_t k = 0; k < numTaps && k <= n; ++k)
            acc += filter.b[k] * input[n - k];
        for (std::size_t k = 1; k < numTaps && k <= n; ++k)
            acc -= filter.a[k] * output[n - k];
        // Stored outputs are already divided by a0, which is what the feedback sum needs. With b =
        // {1, 1}, a = {4, -3} and a constant input of 1, output[0] is 1 / 4 = 0.25 and output[1]
        // is (2 + 3 * 0.25) / 4 = 0.6875.
        output[n] = acc / filter.a[0];
    }
    return output;
}

//==============================================================================
struct FilterCase
{
    std::string name;
    IirCoefficients filter;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Without it, failure messages would show the parameter as raw bytes.
void PrintTo (const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; it only carries the parameter, and each run builds a new bank.
class IirFilterBank64ReferenceTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (IirFilterBank64ReferenceTest, EveryChannelMatchesTheDifferenceEquationAcrossBlocks)
{
    const auto& filter = GetParam().filter;
    IirFilterBank64 bank;
    bank.setFilter (3, filter);
    EXPECT_EQ (bank.getNumChannels(), 3);
    EXPECT_EQ (bank.getOrder(), filter.getOrder());

    const Signal64 input = test::makeNoise64 (3, 1000, 0.5, 11u);
    Signal64 output (3, 1000);
    int start = 0;
    // The lengths add up to 1000 and fill output exactly. The block of 1 sample is shorter than a
    // second-order filter's memory, so the next block needs both that sample and the silence
    // before it.
    for (const int length : { 1, 99, 400, 500 }) // the memory carries over between blocks
    {
        Signal64 block (3, length);
        for (int c = 0; c < 3; ++c)
            for (int n = 0; n < length; ++n)
                block.getWritePointer (c)[n] = input.getReadPointer (c)[start + n];
        const Signal64 filtered = bank.process (block);
        ASSERT_EQ (filtered.getNumChannels(), 3);
        ASSERT_EQ (filtered.getNumSamples(), length);
        for (int c = 0; c < 3; ++c)
            for (int n = 0; n < length; ++n)
                output.getWritePointer (c)[start + n] = filtered.getReadPointer (c)[n];
        start += length;
    }

    for (int c = 0; c < 3; ++c)
    {
        // The reference filters the whole row in one go, so a bank that lost its memory at sample
        // 1, 100 or 500 would drift away from it there.
        const auto expected = referenceFilter (filter, rowOf (input, c));
        for (int n = 0; n < 1000; ++n)
            ASSERT_NEAR (output.getReadPointer (c)[n], expected[static_cast<std::size_t> (n)], 1.0e-12) << c << " " << n;
    }
}

// The designs are of second order. The last two entries cover the other shapes: a first-order
// filter that needs dividing by a0, and a single tap with no feedback, which is a gain of 3 / 2 =
// 1.5.
INSTANTIATE_TEST_SUITE_P (Designs, IirFilterBank64ReferenceTest,
                          ::testing::Values (FilterCase { "low pass 5 Hz", designLowPass (5.0, sampleRate, 0.7071067811865) },
                                             FilterCase { "low pass 8 kHz q 3", designLowPass (8000.0, sampleRate, 3.0) },
                                             FilterCase { "low shelf 300 Hz x0.3", designLowShelf (300.0, 0.3, sampleRate) },
                                             FilterCase { "first order with a0 = 4",
                                                          IirCoefficients { { 1.0, 1.0 }, { 4.0, -3.0 } } },
                                             FilterCase { "gain only", IirCoefficients { { 3.0 }, { 2.0 } } }));

//==============================================================================
/** Runs 4000 samples of a constant 1 through the bank in two blocks, calling change between. */
template <typename Change>
std::vector<double> runAcross (IirFilterBank64& bank, Change change)
{
    // Each block has 2000 samples, so index 1999 of the result is the last one before the change
    // and index 2000 the first one after it.
    const Signal64 ones (1, 2000, 1.0);
    std::vector<double> output = rowOf (bank.process (ones), 0);
    change();
    const auto second = rowOf (bank.process (ones), 0);
    output.insert (output.end(), second.begin(), second.end());
    return output;
}

TEST (IirFilterBank64Test, ARetuneKeepsTheMemorySoAConstantInputContinues)
{
    // The first shelf settles at x2; the retune to x0.5 (12 dB lower) glides there from x2 in
    // steps of about 0.02. Restarting from silence would drop to about 0.5 at once.
    IirFilterBank64 bank;
    bank.setFilter (1, designLowShelf (100.0, 2.0, sampleRate));
    const auto output = runAcross (bank, [&] { bank.setFilter (1, designLowShelf (100.0, 0.5, sampleRate)); });

    EXPECT_NEAR (output[1999], 2.0, 1.0e-6);
    EXPECT_NEAR (output[2000], 2.0, 0.01);
    EXPECT_NEAR (output.back(), 0.5, 1.0e-6);
    // The range takes in the settled end of the first block, the switch at 2000 and the whole
    // glide after it.
    for (std::size_t n = 1500; n < output.size(); ++n)
        ASSERT_LT (std::abs (output[n] - output[n - 1]), 0.03) << n;
}

TEST (IirFilterBank64Test, RetuningAndFilteringIntoACallersSignalAllocateNoBuffers)
{
    IirFilterBank64 bank;
    bank.setFilter (2, designLowPass (10.0, sampleRate, 0.7071067811865));
    const Signal64 input = test::makeNoise64 (2, 64, 0.5, 11u);
    Signal64 output (2, 64);
    // Runs once before the count is taken, so that buffers made on first use don't enter the
    // comparison.
    bank.process (input, output);

    const auto before = platform::getAlignedAllocationCount();
    for (int i = 0; i < 10; ++i)
    {
        // The cutoff moves from 10 to 19 Hz, so each pass brings new coefficients while the order
        // and the channel count stay the same.
        bank.setFilter (2, designLowPass (10.0 + i, sampleRate, 0.7071067811865));
        bank.process (input, output);
    }
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
}

TEST (IirFilterBank64Test, AChangeOfChannelCountRestartsFromSilence)
{
    IirFilterBank64 reference;
    reference.setFilter (2, designLowShelf (1000.0, 0.5, sampleRate));
    const auto fresh = rowOf (reference.process (Signal64 (2, 10, 1.0)), 0);

    IirFilterBank64 bank;
    bank.setFilter (1, designLowShelf (1000.0, 2.0, sampleRate));
    // Leaves the memory settled at a gain of 2, so that any of it surviving the change to two
    // channels would show in the output.
    bank.process (Signal64 (1, 2000, 1.0));
    bank.setFilter (2, designLowShelf (1000.0, 0.5, sampleRate));
    // Exact equality is fair here: the same filter starting from the same zero memory has to
    // repeat the same arithmetic.
    EXPECT_EQ (rowOf (bank.process (Signal64 (2, 10, 1.0)), 0), fresh);
}

TEST (IirFilterBank64Test, ResetClearsTheMemoryAndKeepsTheFilter)
{
    IirFilterBank64 bank;
    bank.setFilter (1, designLowPass (100.0, sampleRate, 0.7));
    const auto first = rowOf (bank.process (Signal64 (1, 50, 1.0)), 0);
    bank.reset();
    // Fails if either half of the promise breaks: kept memory would continue from sample 50, and a
    // lost filter would give another response.
    EXPECT_EQ (rowOf (bank.process (Signal64 (1, 50, 1.0)), 0), first);
}

TEST (IirFilterBank64Test, FilteringInPlaceMatchesFilteringIntoAnotherSignal)
{
    const auto filter = designLowPass (2000.0, sampleRate, 0.9);
    IirFilterBank64 outOfPlace, inPlace;
    outOfPlace.setFilter (2, filter);
    inPlace.setFilter (2, filter);

    const Signal64 input = test::makeNoise64 (2, 300, 0.5, 11u);
    const Signal64 expected = outOfPlace.process (input);
    Signal64 signal = input; // shares the input's buffer: filtering must not reach the input
    // With one signal as input and output, each sample has to be read before its filtered value
    // replaces it.
    inPlace.process (signal, signal);
    EXPECT_EQ (rowOf (signal, 0), rowOf (expected, 0));
    EXPECT_EQ (rowOf (signal, 1), rowOf (expected, 1));
    // The noise is made again from the same seed, because the input is the very thing under
    // suspicion.
    EXPECT_EQ (rowOf (input, 0), rowOf (test::makeNoise64 (2, 300, 0.5, 11u), 0));
}

TEST (IirFilterBank64Test, AnEmptyInputGivesAnEmptySignal)
{
    IirFilterBank64 bank;
    bank.setFilter (2, designLowPass (100.0, sampleRate, 0.7));
    // Covers both kinds of empty: a default-constructed signal, and one with the bank's two
    // channels but no samples.
    EXPECT_TRUE (bank.process (Signal64()).isEmpty());
    EXPECT_TRUE (bank.process (Signal64 (2, 0)).isEmpty());
}

TEST (IirFilterBank64Test, BadCoefficientsAreRejectedAndTheBankKeepsRunning)
{
    const auto filter = designLowPass (500.0, sampleRate, 0.7);
    // The reference goes through the same history without the refused calls, so it shows what the
    // bank should still produce.
    IirFilterBank64 bank, reference;
    bank.setFilter (1, filter);
    reference.setFilter (1, filter);
    bank.process (Signal64 (1, 100, 1.0));
    reference.process (Signal64 (1, 100, 1.0));

    // Lists that differ in length or are empty give std::invalid_argument, while a0 = 0 gives
    // std::runtime_error.
    EXPECT_THROW (bank.setFilter (1, IirCoefficients { { 1.0, 2.0 }, { 1.0 } }), std::invalid_argument);
    EXPECT_THROW (bank.setFilter (1, IirCoefficients { {}, {} }), std::invalid_argument);
    EXPECT_THROW (bank.setFilter (1, IirCoefficients { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 } }), std::runtime_error); // a0 = 0
    // Also asks for another channel count and order, so a bank that reshaped itself before
    // checking would be caught by the checks below.
    EXPECT_THROW (bank.setFilter (3, IirCoefficients { { 1.0, 0.0 }, { 0.0, 1.0 } }), std::runtime_error);

    EXPECT_EQ (bank.getNumChannels(), 1);
    EXPECT_EQ (bank.getNumerator(), filter.b);
    EXPECT_EQ (rowOf (bank.process (Signal64 (1, 100, 1.0)), 0), rowOf (reference.process (Signal64 (1, 100, 1.0)), 0));
}

} // namespace
} // namespace kelm::audio::iir_filter_bank64_test
