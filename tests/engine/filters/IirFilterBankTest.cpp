/*
 * Tests a single-precision IIR filter bank whose channels can each have their own coefficients,
 * through setFilters, or share one set, through setFilter. Expected values come from
 * referenceFilter, from the known gain of a shelf, or from the halving filter, whose short
 * responses are exact in float. A central distinction is that setFilter keeps the memory while the
 * order and channel count stay the same, whereas setFilters starts again from zero. The rest
 * covers allocation, shared output buffers, refused input and released banks.
 */
#include "engine/filters/IirFilterBank.h"

#include "platform/vector/AlignedMemory.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace kelm::audio::iir_filter_bank_test
{
namespace
{

using testing::rowOf;

// Making the bank copyable would stop this file from compiling.
static_assert (! std::is_copy_constructible_v<IirFilterBank> && ! std::is_copy_assignable_v<IirFilterBank>);

constexpr double sampleRate = 48000.0;

/** The audio-cookbook low shelf (shelf slope 1), unnormalised as the design hands it over. */
IirCoefficients lowShelf (double frequency, double gainDb)
{
    // This is the square root of the linear gain, and the response to a constant input is its
    // square. For 6 dB it is about 1.413, so a constant 1 settles at about 1.995, while the
    // highest frequencies pass at 1.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = platform::twoPi * frequency / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;
    // b comes first, then a. The a0 term isn't 1, so whoever uses these has to divide by it.
    return {
        { a * ((a + 1) - (a - 1) * cosW0 + twoRootAAlpha), 2 * a * ((a - 1) - (a + 1) * cosW0),
          a * ((a + 1) - (a - 1) * cosW0 - twoRootAAlpha) },
        { (a + 1) + (a - 1) * cosW0 + twoRootAAlpha, -2 * ((a - 1) + (a + 1) * cosW0), (a + 1) + (a - 1) * cosW0 - twoRootAAlpha },
    };
}

/** y[n] = x[n] + 0.5 y[n-1], written with a0 = 2. */
const IirCoefficients halving { { 2.0, 0.0 }, { 2.0, -1.0 } };

/** The difference equation in double on the float-rounded taps the bank uses. */
std::vector<double> referenceFilter (const IirCoefficients& filter, const std::vector<float>& input)
{
    // Starting from the rounded taps keeps coefficient rounding out of the comparison.
    // Low-frequency shelves have poles close to 1, where a small change in a tap visibly shifts
    // the response.
    const auto taps = IirFilterBank::makeTaps (filter);
    const std::size_t numTaps = filter.b.size();
    std::vector<double> output (input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        double acc = 0.0;
        for (std::size_t k = 0; k < numTaps && k <= n; ++k)
            acc += taps[k] * static_cast<double> (input[n - k]);
        // The a taps follow the b taps in one list, so a[k] sits at numTaps + k; for a
        // second-order filter a0 is taps[3].
        for (std::size_t k = 1; k < numTaps && k <= n; ++k)
            acc -= taps[numTaps + k] * output[n - k];
        output[n] = acc / taps[numTaps];
    }
    return output;
}

// Measures between neighbours only, so the onset from silence before the first sample isn't
// counted. Fewer than two samples give 0.
float maximumStep (const std::vector<float>& samples)
{
    float largest = 0.0f;
    for (std::size_t n = 1; n < samples.size(); ++n)
        largest = std::max (largest, std::abs (samples[n] - samples[n - 1]));
    return largest;
}

//==============================================================================
TEST (IirFilterBankTest, MakeTapsListsBThenAAsFloats)
{
    // The list isn't normalised: the a0 of 2 stays in place at index 3, where other code here
    // looks it up.
    EXPECT_EQ (IirFilterBank::makeTaps ({ { 0.5, 0.25, 0.1 }, { 2.0, -1.0, 0.3 } }),
               (std::vector<float> { 0.5f, 0.25f, 0.1f, 2.0f, -1.0f, 0.3f }));
}

TEST (IirFilterBankTest, EachChannelRunsItsOwnFilter)
{
    IirFilterBank bank;
    // One shelf boosts and the other cuts, so swapped or shared filters would fail on both
    // channels.
    const std::vector<IirCoefficients> filters { lowShelf (200.0, 6.0), lowShelf (1000.0, -9.0) };
    bank.setFilters (filters);
    EXPECT_EQ (bank.getNumChannels(), 2);
    EXPECT_EQ (bank.getMaximumOrder(), 2);

    const Signal32 input = test::makeNoise (2, 400, 0.5f, 1u);
    Signal32 output (2, 400);
    // The number of samples filtered follows the input: this writes the first 150 of output's 400,
    // and copyFrom fills in the rest below.
    bank.process (input.getRange (0, 150), output); // two blocks: the memory carries over
    Signal32 second (2, 250);
    bank.process (input.getRange (150, 250), second);
    output.copyFrom (150, second);

    for (int c = 0; c < 2; ++c)
    {
        const auto expected = referenceFilter (filters[static_cast<std::size_t> (c)], rowOf (input, c));
        for (int n = 0; n < 400; ++n)
            ASSERT_NEAR (output.getReadPointer (c)[n], expected[static_cast<std::size_t> (n)], 1.0e-5) << c << " " << n;
    }
}

TEST (IirFilterBankTest, RetuningKeepsTheMemorySoTheOutputStaysContinuous)
{
    // A constant input settles at the first shelf's gain; after the retune it glides to the
    // second shelf's gain without a jump. Rebuilding instead would restart from silence.
    constexpr int blockSize = 4000;
    const Signal32 ones (1, blockSize, 1.0f);

    // Both variants start with a new bank and use the same two shelves, so the kept or dropped
    // memory is the only difference between their results.
    auto runAcrossTheChange = [&] (bool retune)
    {
        IirFilterBank bank;
        bank.setFilter (1, lowShelf (200.0, 6.0));
        Signal32 before (1, blockSize);
        bank.process (ones, before);
        if (retune)
            bank.setFilter (1, lowShelf (300.0, 6.5));
        else
            bank.setFilters ({ lowShelf (300.0, 6.5) });
        Signal32 after (1, blockSize);
        bank.process (ones, after);

        auto samples = rowOf (before, 0);
        const auto tail = rowOf (after, 0);
        samples.insert (samples.end(), tail.begin(), tail.end());
        return samples;
    };

    const auto retuned = runAcrossTheChange (true);
    // The settled levels are about 1.995 for 6 dB and 2.113 for 6.5 dB.
    EXPECT_NEAR (retuned[blockSize - 1], std::pow (10.0, 6.0 / 20.0), 1.0e-3);
    EXPECT_NEAR (retuned.back(), std::pow (10.0, 6.5 / 20.0), 1.0e-3);
    EXPECT_LT (maximumStep (retuned), 0.05f); // the shelves' levels differ by 0.12

    const auto rebuilt = runAcrossTheChange (false);
    // From zero memory the first output is b0 / a0, only a little above 1, so the signal drops by
    // nearly 1 within a single sample.
    EXPECT_GT (maximumStep (rebuilt), 0.5f);
}

TEST (IirFilterBankTest, RetuningAtTheSameShapeAllocatesNoBuffers)
{
    IirFilterBank bank;
    bank.setFilter (4, lowShelf (200.0, 3.0));
    const Signal32 input = test::makeNoise (4, 64, 0.5f, 1u);
    Signal32 output (4, 64);
    // Run once before counting, so that buffers made on first use are left out.
    bank.process (input, output);

    const auto before = platform::getAlignedAllocationCount();
    for (int i = 0; i < 10; ++i)
    {
        bank.setFilter (4, lowShelf (200.0 + 10.0 * i, 3.0));
        // The braces build a vector of four copies of the shelf, one per channel, so the shape
        // stays at four second-order channels.
        bank.updateFilters ({ 4, lowShelf (400.0, -3.0) });
        bank.process (input, output);
        bank.reset();
    }
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
}

TEST (IirFilterBankTest, ChangingTheOrderOrChannelCountRebuildsWithZeroedMemory)
{
    Signal32 impulse (1, 6, 0.0f);
    impulse.getWritePointer (0)[0] = 1.0f;
    // Each value is half the one before. Powers of two are exact in float, which is why the
    // comparisons below can demand equality.
    const std::vector<float> halvingResponse { 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };

    IirFilterBank bank;
    bank.setFilter (1, lowShelf (500.0, 9.0));
    Signal32 output (1, 6);
    bank.process (test::makeNoise (1, 6, 0.5f, 1u), output); // leaves memory behind

    bank.updateFilters ({ halving }); // order 2 -> 1
    EXPECT_EQ (bank.getMaximumOrder(), 1);
    bank.process (impulse, output);
    EXPECT_EQ (rowOf (output, 0), halvingResponse);

    // Fills the memory again, so that the change of channel count also has something to clear.
    bank.process (test::makeNoise (1, 6, 0.5f, 1u), output);
    bank.setFilter (2, halving); // 1 -> 2 channels
    EXPECT_EQ (bank.getNumChannels(), 2);
    Signal32 stereoImpulse = impulse.duplicateChannel (2);
    Signal32 stereoOutput (2, 6);
    bank.process (stereoImpulse, stereoOutput);
    EXPECT_EQ (rowOf (stereoOutput, 0), halvingResponse);
    EXPECT_EQ (rowOf (stereoOutput, 1), halvingResponse);
}

TEST (IirFilterBankTest, ResetThenSilenceGivesSilence)
{
    IirFilterBank bank;
    bank.setFilters ({ lowShelf (100.0, 12.0), lowShelf (2000.0, -6.0) });
    Signal32 output (2, 256);
    bank.process (test::makeNoise (2, 256, 0.5f, 1u), output);

    bank.reset();
    EXPECT_EQ (bank.getNumChannels(), 2);
    // Silent input with cleared memory has to give exact zeros; anything left in the feedback
    // would ring on through the block.
    bank.process (Signal32 (2, 256, 0.0f), output);
    EXPECT_EQ (rowOf (output, 0), std::vector<float> (256, 0.0f));
    EXPECT_EQ (rowOf (output, 1), std::vector<float> (256, 0.0f));

    // The taps stay: an impulse still gets the shelf's response.
    Signal32 impulse (2, 1, 1.0f);
    // The input has a single sample, so only the first value of each output row is new.
    bank.process (impulse, output);
    const auto taps = IirFilterBank::makeTaps (lowShelf (100.0, 12.0));
    // With zero memory and an input of 1, the first output is b0 / a0, and a0 is taps[3] after
    // three b taps.
    EXPECT_NEAR (output.getReadPointer (0)[0], taps[0] / taps[3], 1.0e-6);
}

TEST (IirFilterBankTest, OutputIsMadeUniqueAndTheInputUntouched)
{
    IirFilterBank bank;
    bank.setFilter (1, halving);
    const Signal32 input (1, 4, 1.0f);
    Signal32 output (1, 4, -1.0f);
    // Shares its buffer with output, so process has to give output a buffer of its own before
    // writing, or the -1s here would change too.
    const Signal32 keep = output;
    bank.process (input, output);
    EXPECT_EQ (rowOf (keep, 0), std::vector<float> (4, -1.0f));
    EXPECT_EQ (rowOf (input, 0), std::vector<float> (4, 1.0f));
    // Follows y = 1 + 0.5 * previous y: 1, then 1.5, then 1 + 0.75 = 1.75, then 1 + 0.875 = 1.875.
    EXPECT_EQ (rowOf (output, 0), (std::vector<float> { 1, 1.5f, 1.75f, 1.875f }));
}

TEST (IirFilterBankTest, InvalidCoefficientsAreRejectedAndTheBankKeepsRunning)
{
    IirFilterBank bank;
    bank.setFilter (1, halving);
    Signal32 output (1, 2);
    bank.process (Signal32 (1, 2, 1.0f), output); // memory: y = 1.5

    EXPECT_THROW (bank.setFilters ({ { { 1.0, 2.0 }, { 1.0 } } }), std::invalid_argument);
    EXPECT_THROW (bank.updateFilters ({ { {}, {} } }), std::invalid_argument);
    EXPECT_THROW (IirFilterBank::makeTaps ({ { 1.0 }, {} }), std::invalid_argument);
    try
    {
        // Only the first of the two filters is invalid, which shows that one bad entry refuses the
        // whole list.
        bank.setFilters ({ { { 1.0, 1.0 }, { 0.0, 1.0 } }, halving });
        ADD_FAILURE() << "a0 = 0 accepted";
    }
    catch (const std::runtime_error& error)
    {
        // rfind with position 0 returns 0 only if the message starts with this text, so whatever
        // follows the status name may vary.
        EXPECT_EQ (std::string (error.what()).rfind ("IPP exception: ippStsDivByZeroErr", 0), 0u) << error.what();
    }

    EXPECT_EQ (bank.getNumChannels(), 1);
    // One more sample of 1 gives 1 + 0.5 * 1.5 = 1.75. A bank rebuilt by one of the refused calls
    // would give 1 instead.
    bank.process (Signal32 (1, 1, 1.0f), output);
    EXPECT_EQ (output.getReadPointer (0)[0], 1.75f); // carried on from the kept memory
}

TEST (IirFilterBankTest, ReleasedBuffersLeaveAnEmptyBankThatRebuildsOnDemand)
{
    IirFilterBank bank;
    bank.setFilter (2, halving);
    bank.releaseBuffers();
    EXPECT_EQ (bank.getNumChannels(), 0);
    EXPECT_TRUE (bank.getCoefficients().empty());

    Signal32 output (2, 3, 9.0f);
    bank.process (Signal32 (2, 3, 1.0f), output); // no channels: nothing written
    EXPECT_EQ (rowOf (output, 0), std::vector<float> (3, 9.0f));

    bank.setFilter (2, halving);
    bank.process (Signal32 (2, 3, 1.0f), output);
    // The sequence starts at 1, so the rebuilt bank begins with zero memory.
    EXPECT_EQ (rowOf (output, 1), (std::vector<float> { 1, 1.5f, 1.75f }));
}

TEST (IirFilterBankTest, InputWithTooFewChannelsThrowsTheNullPointerError)
{
    IirFilterBank bank;
    bank.setFilter (2, halving);
    Signal32 output (2, 4);
    // The bank has two channels but the input only one; the mismatch is reported as
    // std::runtime_error, not as the std::invalid_argument used for malformed coefficient lists.
    EXPECT_THROW (bank.process (Signal32 (1, 4, 1.0f), output), std::runtime_error);
}

} // namespace
} // namespace kelm::audio::iir_filter_bank_test
