/*
 * Checks that Signal32 behaves as a copy-on-write view: copies share one reference-counted
 * SignalData buffer, and a mutating call on a shared buffer first gives the writer its own. The
 * tests build small signals with known values, act on them, then compare rows by value and buffers
 * by pointer. A signal's own size can be smaller than its buffer's, so resizing and detaching are
 * checked against both sizes. Arithmetic, range copies, channel measures and the exceptions for
 * zero lengths or null data follow, and the last test converts to Signal64 and back.
 */
#include "framework/signal/Signal32.h"

#include "framework/signal/Signal64.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace kelm::audio
{
namespace
{

using testing::makeNumberedSignal;
using testing::makeSignal;
using testing::rowOf;

// Passes when the operation throws a std::runtime_error whose text matches exactly. A normal
// return is recorded as a non-fatal failure, so the calling test goes on. Exceptions of other
// types are not caught here and reach the test framework.
void expectVectorException (const std::function<void()>& operation, const std::string& text)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception, expected: " << text;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()), text);
    }
}

// Both texts are compared in full, so a change of wording where they are raised must be repeated
// here. A length of zero gives the first; null data with a non-zero length gives the second.
const std::string sizeErrorText = "IPP exception: ippStsSizeErr: Incorrect value for data size";
const std::string nullErrorText = "IPP exception: ippStsNullPtrErr: Null pointer error";

//==============================================================================
TEST (Signal32Test, ConstructionSizesTheBuffer)
{
    const Signal32 stereo (2, 100);
    EXPECT_EQ (stereo.getNumChannels(), 2);
    EXPECT_EQ (stereo.getNumSamples(), 100);
    // Rows are padded to whole blocks of 16 floats: 100 samples need 7 blocks, so the stride is 7
    // * 16 = 112. The buffer still reports the 100 samples asked for.
    EXPECT_EQ (stereo.getStride(), 112);
    EXPECT_EQ (stereo.getData()->getNumSamples(), 100);
    // A count of 1 also shows that getData() does not hand out an additional owner.
    EXPECT_EQ (stereo.getData().use_count(), 1);

    EXPECT_EQ (Signal32 (1, 16).getStride(), 16);

    const Signal32 filled (2, 5, 0.25f);
    EXPECT_EQ (rowOf (filled, 0), std::vector<float> (5, 0.25f));
    EXPECT_EQ (rowOf (filled, 1), std::vector<float> (5, 0.25f));
}

TEST (Signal32Test, EmptinessIgnoresTheChannelCount)
{
    // A default-constructed signal has no buffer object at all, while one sized with zero samples
    // has a buffer object whose data pointer is null. Both count as empty.
    EXPECT_TRUE (Signal32().isEmpty());
    EXPECT_EQ (Signal32().getData(), nullptr);
    EXPECT_EQ (Signal32().getStride(), 0);

    const Signal32 noSamples (3, 0);
    EXPECT_TRUE (noSamples.isEmpty());
    EXPECT_EQ (noSamples.getNumChannels(), 3);
    EXPECT_EQ (noSamples.getData()->getData(), nullptr);
    EXPECT_EQ (noSamples.getReadPointer (0), nullptr);

    EXPECT_FALSE (Signal32 (0, 4).isEmpty()); // a buffer and samples, just no channels
}

//==============================================================================
TEST (Signal32Test, ACopySharesAndAWriteIntoItLeavesTheOriginal)
{
    const Signal32 original = makeSignal ({ { 1, 2, 3 }, { 4, 5, 6 } });
    Signal32 copy = original;
    EXPECT_EQ (copy.getData(), original.getData());
    EXPECT_EQ (original.getData().use_count(), 2);

    // One entry per way of writing. The second argument of fill is the start sample, so fill
    // (9.0f, 1) leaves sample 0 alone and must still detach.
    const std::vector<std::function<void (Signal32&)>> writes {
        [] (Signal32& s) { s.clear(); },
        [] (Signal32& s) { s.fill (9.0f, 1); },
        [] (Signal32& s) { s *= 2.0f; },
        [] (Signal32& s) {
            s *= makeSignal ({ { 0, 0, 0 }, { 0, 0, 0 } });
        },
        [] (Signal32& s) {
            s += makeSignal ({ { 1, 1, 1 }, { 1, 1, 1 } });
        },
        [] (Signal32& s) {
            s.copyFrom (0, makeSignal ({ { 7 }, { 7 } }));
        },
        [] (Signal32& s) { s.getWritePointer (1)[0] = -1.0f; },
    };
    for (std::size_t i = 0; i < writes.size(); ++i)
    {
        // Each write gets a fresh copy, so it meets a shared buffer whatever the writes before it
        // did. The index in the messages tells which entry failed.
        Signal32 writer = original;
        writes[i](writer);
        EXPECT_NE (writer.getData(), original.getData()) << i;
        EXPECT_EQ (rowOf (original, 0), (std::vector<float> { 1, 2, 3 })) << i;
        EXPECT_EQ (rowOf (original, 1), (std::vector<float> { 4, 5, 6 })) << i;
    }
}

TEST (Signal32Test, WritingIntoAnUnsharedSignalDoesNotAllocate)
{
    Signal32 signal = makeNumberedSignal (2, 64);
    // Kept as a raw pointer on purpose: a second shared pointer would make the buffer shared, and
    // the writes below would have to copy it.
    const auto buffer = signal.getData().get();
    // Read after construction, so that the signal's own buffer is not part of the difference
    // checked below.
    const auto before = platform::getAlignedAllocationCount();

    signal.clear();
    signal.fill (1.0f, 3, 10, 1);
    signal *= 0.5f;
    signal.getWritePointer (0)[0] = 2.0f;
    signal.makeUnique();

    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
    EXPECT_EQ (signal.getData().get(), buffer);
}

TEST (Signal32Test, MakeUniqueOnAViewCopiesTheWholeBuffer)
{
    Signal32 full = makeNumberedSignal (3, 40);
    // Written before the view is made, so the value is in the buffer that both signals then share.
    full.getWritePointer (0)[35] = 1234.5f; // lies outside the view below
    Signal32 view = full;
    view.setSize (1, 10);

    view.makeUnique();
    ASSERT_NE (view.getData(), full.getData());
    EXPECT_EQ (view.getNumChannels(), 1);
    EXPECT_EQ (view.getNumSamples(), 10);
    EXPECT_EQ (view.getData()->getNumChannels(), 3);
    EXPECT_EQ (view.getData()->getNumSamples(), 40);
    // The private copy keeps the row layout of the whole buffer, 48 floats for 40 samples,
    // although the view's 10 samples would fit in 16.
    EXPECT_EQ (view.getStride(), full.getStride());

    // Growing back into the private buffer shows the rows and samples outside the old view.
    EXPECT_FALSE (view.setSize (3, 40));
    // Row 0 contains the 1234.5 at sample 35, so equality proves that samples beyond the view's 10
    // were copied. Row 2 proves the same for channels beyond the view's one.
    EXPECT_EQ (rowOf (view, 0), rowOf (full, 0));
    EXPECT_EQ (rowOf (view, 2), rowOf (full, 2));
}

TEST (Signal32Test, SetSizeReusesALargeEnoughBuffer)
{
    Signal32 signal (2, 100);
    const auto buffer = signal.getData();

    // setSize returns true when it had to replace the buffer. The local pointer makes this buffer
    // shared, yet shrinking keeps it, because no sample is written.
    EXPECT_FALSE (signal.setSize (2, 50));
    EXPECT_EQ (signal.getData(), buffer);
    EXPECT_EQ (signal.getNumSamples(), 50);
    // The stride belongs to the buffer, so it stays at 112 even though 50 samples alone would need
    // 64. Row addresses must be computed from the stride, not from the sample count.
    EXPECT_EQ (signal.getStride(), 112);

    // Going from 50 back to 100 samples fits, since the limit is the buffer's size and not the
    // current view's.
    EXPECT_FALSE (signal.setSize (1, 100));
    EXPECT_EQ (signal.getData(), buffer);

    EXPECT_TRUE (signal.setSize (2, 120));
    EXPECT_NE (signal.getData(), buffer);
    // 120 samples round up to 8 blocks of 16 floats.
    EXPECT_EQ (signal.getStride(), 128);
    EXPECT_EQ (signal.getData().use_count(), 1);

    // The new buffer takes exactly the requested size; it does not keep the larger sample count of
    // the one it replaces.
    EXPECT_TRUE (signal.setSize (3, 10)); // more channels than the buffer
    EXPECT_EQ (signal.getData()->getNumChannels(), 3);
    EXPECT_EQ (signal.getData()->getNumSamples(), 10);

    Signal32 empty;
    EXPECT_TRUE (empty.setSize (1, 1));
}

TEST (Signal32Test, SetSizeKeepsASharedBufferUntilAWrite)
{
    const Signal32 original = makeNumberedSignal (2, 100);
    Signal32 view = original;
    EXPECT_FALSE (view.setSize (2, 50));
    EXPECT_EQ (view.getData(), original.getData());

    view.fill (0.0f, 0);
    // Channel 1, sample 10 is numbered 1 * 1000 + 10. It would read 0 if the fill had gone into
    // the shared buffer.
    EXPECT_EQ (rowOf (original, 1)[10], 1010.0f);
}

//==============================================================================
TEST (Signal32Test, FillCoversTheRequestedRangeAndChannelsOnly)
{
    // The first three fields are the arguments given to fill; the others describe which samples
    // must then hold the new value, with an exclusive end.
    struct FillCase
    {
        int start, end, channel;
        int expectedFirst, expectedEnd; // filled range, per channel filled
        bool channel0, channel1;
    };
    // An end of -1 means up to the last sample and a channel of -1 means both channels. Ranges are
    // clipped to the signal: 90 to 200 fills 90 to 99, and -5 to 3 fills 0 to 2. A reversed range
    // (50 to 40) or a channel that does not exist (2) writes nothing.
    const FillCase cases[] = {
        { 10, -1, 1, 10, 100, false, true },  { 50, 40, -1, 0, 0, false, false }, { 0, -1, -1, 0, 100, true, true },
        { 90, 200, 0, 90, 100, true, false }, { -5, 3, -1, 0, 3, true, true },    { 0, 10, 2, 0, 0, false, false },
    };
    for (const auto& fillCase : cases)
    {
        Signal32 signal (2, 100, 0.0f);
        signal.fill (1.0f, fillCase.start, fillCase.end, fillCase.channel);
        for (int c = 0; c < 2; ++c)
        {
            const bool filledChannel = c == 0 ? fillCase.channel0 : fillCase.channel1;
            const auto row = rowOf (signal, c);
            for (int n = 0; n < 100; ++n)
            {
                const bool inside = filledChannel && n >= fillCase.expectedFirst && n < fillCase.expectedEnd;
                // A fatal check ends the test at the first wrong sample instead of reporting up to
                // 100 per row.
                ASSERT_EQ (row[static_cast<std::size_t> (n)], inside ? 1.0f : 0.0f)
                    << fillCase.start << "," << fillCase.end << "," << fillCase.channel << " c" << c << " n" << n;
            }
        }
    }
}

TEST (Signal32Test, RangesAndCopiesMoveTheRightSamples)
{
    const Signal32 source = makeNumberedSignal (2, 20);

    // The arguments are a start and a count, so 5 and 3 give samples 5, 6 and 7.
    const Signal32 range = source.getRange (5, 3);
    EXPECT_EQ (range.getNumChannels(), 2);
    EXPECT_EQ (rowOf (range, 1), (std::vector<float> { 1005, 1006, 1007 }));

    Signal32 destination (2, 4, 0.0f);
    // The destination's size sets how much is copied: 4 samples from position 16, which ends
    // exactly at the source's last sample.
    source.copyTo (16, destination);
    EXPECT_EQ (rowOf (destination, 0), (std::vector<float> { 16, 17, 18, 19 }));

    Signal32 target (2, 6, 0.0f);
    target.copyFrom (2, makeSignal ({ { 1, 2 }, { 3, 4 } }));
    EXPECT_EQ (rowOf (target, 1), (std::vector<float> { 0, 0, 3, 4, 0, 0 }));
    // Here the last two arguments are a start and an exclusive end in the source, so 10 to 13
    // copies three samples. The 4 written at sample 3 by the previous copy survives.
    target.copyFrom (0, source, 10, 13);
    EXPECT_EQ (rowOf (target, 0), (std::vector<float> { 10, 11, 12, 2, 0, 0 }));
    EXPECT_EQ (rowOf (target, 1), (std::vector<float> { 1010, 1011, 1012, 4, 0, 0 }));

    // Only this signal's channels are written.
    Signal32 mono (1, 2, 0.0f);
    mono.copyFrom (0, source, 0, 2);
    EXPECT_EQ (rowOf (mono, 0), (std::vector<float> { 0, 1 }));
}

TEST (Signal32Test, DuplicateChannelSharesForOneAndCopiesChannelZeroForMore)
{
    const Signal32 stereo = makeNumberedSignal (2, 5);
    // A count of 1 returns the whole signal, both channels included, on the same buffer. A larger
    // count builds that many rows from channel 0 and drops channel 1.
    const Signal32 same = stereo.duplicateChannel (1);
    EXPECT_EQ (same.getData(), stereo.getData());
    EXPECT_EQ (same.getNumChannels(), 2);

    const Signal32 triple = stereo.duplicateChannel (3);
    ASSERT_EQ (triple.getNumChannels(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (rowOf (triple, c), rowOf (stereo, 0)) << c;
}

//==============================================================================
TEST (Signal32Test, OperatorsTakeThisAsTheFirstOperand)
{
    // The values are chosen so that all results are exact in float and can be compared without a
    // tolerance. Subtraction and division expose swapped operands: 6 - 2 is 4, and -4 / 8 is -0.5.
    const Signal32 a = makeSignal ({ { 6, -4, 1 }, { 2, 0, -8 } });
    const Signal32 b = makeSignal ({ { 2, 8, 4 }, { -1, 3, 2 } });

    EXPECT_EQ (rowOf (a + b, 1), (std::vector<float> { 1, 3, -6 }));
    EXPECT_EQ (rowOf (a - b, 0), (std::vector<float> { 4, -12, -3 }));
    EXPECT_EQ (rowOf (a - b, 1), (std::vector<float> { 3, -3, -10 }));
    EXPECT_EQ (rowOf (a * b, 0), (std::vector<float> { 12, -32, 4 }));
    EXPECT_EQ (rowOf (a / b, 0), (std::vector<float> { 3, -0.5f, 0.25f }));
    EXPECT_EQ (rowOf (a / b, 1), (std::vector<float> { -2, 0, -4 }));

    Signal32 product = a;
    product *= b;
    EXPECT_EQ (rowOf (product, 1), (std::vector<float> { -2, 0, -16 }));
    product *= -0.5f;
    // The middle sample is 0 * -0.5, a negative zero. It compares equal to positive zero, so this
    // check does not depend on the sign.
    EXPECT_EQ (rowOf (product, 1), (std::vector<float> { 1, -0.0f, 8 }));
    EXPECT_EQ (rowOf (a, 1), (std::vector<float> { 2, 0, -8 }));
}

TEST (Signal32Test, DivisionByZeroGivesIeeeResultsWithoutAnException)
{
    const Signal32 numerator = makeSignal ({ { 1, -1, 0, 4 } });
    const Signal32 denominator = makeSignal ({ { 0, 0, 0, 2 } });
    Signal32 quotient;
    ASSERT_NO_THROW (quotient = numerator / denominator);
    const auto row = rowOf (quotient, 0);
    // The four quotients are 1/0, -1/0, 0/0 and 4/2. NaN is unequal even to itself, so the third
    // needs isnan rather than a comparison.
    EXPECT_TRUE (std::isinf (row[0]) && row[0] > 0);
    EXPECT_TRUE (std::isinf (row[1]) && row[1] < 0);
    EXPECT_TRUE (std::isnan (row[2]));
    EXPECT_EQ (row[3], 2.0f);
}

TEST (Signal32Test, AddingIntoAnEmptySignalSharesTheOther)
{
    const Signal32 other = makeSignal ({ { 1, 2 } });
    Signal32 sum;
    // With no samples to add to, the sum takes over the other signal's buffer instead of
    // allocating and copying.
    sum += other;
    EXPECT_EQ (sum.getData(), other.getData());
    EXPECT_EQ (sum.getNumChannels(), 1);

    sum += other; // now a write: copies first
    EXPECT_NE (sum.getData(), other.getData());
    EXPECT_EQ (rowOf (sum, 0), (std::vector<float> { 2, 4 }));
    EXPECT_EQ (rowOf (other, 0), (std::vector<float> { 1, 2 }));

    // A signal that has channels but no samples counts as empty too, so its two channels do not
    // prevent it from taking a mono buffer.
    Signal32 noSamples (2, 0);
    noSamples += other;
    EXPECT_EQ (noSamples.getData(), other.getData());
}

TEST (Signal32Test, AdditionCoversOnlyThisSignalsSamples)
{
    Signal32 shortSignal = makeSignal ({ { 1, 1 } });
    // The third sample and the second channel of the right-hand side are ignored; the result is 1
    // + 5 and 1 + 6.
    shortSignal += makeSignal ({ { 5, 6, 7 }, { 8, 9, 10 } });
    EXPECT_EQ (shortSignal.getNumChannels(), 1);
    EXPECT_EQ (rowOf (shortSignal, 0), (std::vector<float> { 6, 7 }));
}

//==============================================================================
TEST (Signal32Test, ChannelMeasuresGiveOneSignedValuePerChannel)
{
    // Channel 0 is all negative, so a measure by magnitude would show: the maximum must be -2, not
    // 9 or 2. For channel 1 the RMS is sqrt ((9 + 16) / 4) = 2.5.
    const Signal32 signal = makeSignal ({ { -9, -2, -3, -2 }, { 3, 4, 0, 0 } });
    EXPECT_EQ (signal.getChannelMinima(), (std::vector<float> { -9, 0 }));
    EXPECT_EQ (signal.getChannelMaxima(), (std::vector<float> { -2, 4 }));
    const auto rms = signal.getChannelRms();
    ASSERT_EQ (rms.size(), 2u);
    EXPECT_NEAR (rms[0], std::sqrt ((81.0 + 4 + 9 + 4) / 4), 1.0e-6);
    EXPECT_NEAR (rms[1], 2.5f, 1.0e-6);
}

TEST (Signal32Test, MeasuresOfNoSamples)
{
    const Signal32 noSamples (2, 0);
    // RMS of no samples is defined as 0, whereas a minimum or maximum has no value to return and
    // raises the size error.
    EXPECT_EQ (noSamples.getChannelRms(), (std::vector<float> { 0, 0 }));
    expectVectorException ([&] { noSamples.getChannelMaxima(); }, sizeErrorText);
    expectVectorException ([&] { noSamples.getChannelMinima(); }, sizeErrorText);

    // A view of no samples on a real buffer fails the same way.
    Signal32 view (2, 10);
    view.setSize (2, 0);
    expectVectorException ([&] { view.getChannelMaxima(); }, sizeErrorText);

    // Without channels the result is an empty list and nothing is thrown.
    EXPECT_TRUE (Signal32().getChannelMaxima().empty());
}

TEST (Signal32Test, OperationsOnAnUnallocatedBufferThrowTheNullPointerError)
{
    // No allocator provides this much; the buffer exists with null data.
    Signal32 huge (65536, std::numeric_limits<int>::max() - 64);
    // The size is about 2^49 bytes. The sample count stays 64 below the int limit, so rounding it
    // up to a multiple of 16 still fits an int. These two checks are fatal because the calls below
    // depend on the null data.
    ASSERT_NE (huge.getData(), nullptr);
    ASSERT_EQ (huge.getData()->getData(), nullptr);
    // Emptiness goes by the buffer object and the sample count, not by the data pointer, so the
    // operations are attempted and report the null pointer.
    EXPECT_FALSE (huge.isEmpty());

    expectVectorException ([&] { huge.clear(); }, nullErrorText);
    expectVectorException ([&] { huge.getChannelMaxima(); }, nullErrorText);
    expectVectorException ([&] { huge *= 2.0f; }, nullErrorText);
}

TEST (Signal32Test, ConversionToDoubleIsExact)
{
    const Signal32 signal = makeSignal ({ { 0.1f, -2.5f }, { 1.0e-20f, 3.0f } });
    const Signal64 wide = signal.toSignal64();
    ASSERT_EQ (wide.getNumChannels(), 2);
    ASSERT_EQ (wide.getNumSamples(), 2);
    // 0.1f is not the double 0.1, so the expected value is the widened float. Every float has an
    // exact double, which is why the way back restores the same values.
    EXPECT_EQ (rowOf (wide, 0), (std::vector<double> { static_cast<double> (0.1f), -2.5 }));
    EXPECT_EQ (rowOf (wide.toSignal32(), 1), rowOf (signal, 1));
}

} // namespace
} // namespace kelm::audio
