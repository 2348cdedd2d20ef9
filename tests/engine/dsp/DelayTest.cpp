#include "engine/dsp/Delay.h"

#include "platform/vector/AlignedMemory.h"
#include "tests/support/AllocationGuard.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

static_assert (! std::is_copy_constructible_v<Delay<float>> && ! std::is_copy_assignable_v<Delay<float>>);

using platform::pi;

/** Runs numSamples of signalAt (channel, t) through the line in blocks, with setDelay (change.second)
    before the block that starts at change.first, and returns the output, one vector per channel.
    Checks the line's invariant (delay samples queued) after every block. */
std::vector<std::vector<float>> runDelay (int numChannels, int numSamples, int blockSize, int initialDelay,
                                          std::pair<int, int> change, const std::function<float (int, int)>& signalAt)
{
    Delay<float> line;
    line.setDelay (initialDelay);
    std::vector<std::vector<float>> output (static_cast<std::size_t> (numChannels));
    for (int start = 0; start < numSamples; start += blockSize)
    {
        if (start == change.first)
            line.setDelay (change.second);
        const int length = std::min (blockSize, numSamples - start);
        Signal32 block (numChannels, length);
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < length; ++n)
                block.getWritePointer (c)[n] = signalAt (c, start + n);

        const Signal32 delayed = line.process (block);
        EXPECT_EQ (delayed.getNumChannels(), numChannels);
        EXPECT_EQ (delayed.getNumSamples(), length);
        EXPECT_EQ (line.getNumQueuedSamples(), line.getDelay());
        for (int c = 0; c < numChannels; ++c)
        {
            const auto row = rowOf (delayed, c);
            output[static_cast<std::size_t> (c)].insert (output[static_cast<std::size_t> (c)].end(), row.begin(), row.end());
        }
    }
    return output;
}

/** The raised-cosine fades of the crossfade: a fade of 1 sample holds its start value. */
double fadeOut (int n, int length)
{
    return length < 2 ? 1.0 : 0.5 + 0.5 * std::cos (pi * n / length);
}
double fadeIn (int n, int length)
{
    return 1.0 - fadeOut (n, length);
}

//==============================================================================
struct ImpulseCase
{
    int delay;
    int blockSize;
};

void PrintTo (const ImpulseCase& impulse, std::ostream* os)
{
    *os << "delay " << impulse.delay << " in blocks of " << impulse.blockSize;
}

class DelayImpulseTest : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P (DelayImpulseTest, AnImpulseComesOutExactlyTheDelayLater)
{
    const auto [delay, blockSize] = GetParam();
    const int length = delay + 3 * blockSize + 10;
    const auto output = runDelay (2, length, blockSize, delay, { -1, 0 },
                                  [] (int c, int t) { return t == 0 ? (c == 0 ? 1.0f : -0.5f) : 0.0f; });
    for (int t = 0; t < length; ++t)
    {
        ASSERT_EQ (output[0][static_cast<std::size_t> (t)], t == delay ? 1.0f : 0.0f) << "sample " << t;
        ASSERT_EQ (output[1][static_cast<std::size_t> (t)], t == delay ? -0.5f : 0.0f) << "sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (DelaysAndBlocks, DelayImpulseTest,
                          ::testing::Values (ImpulseCase { 100, 64 }, ImpulseCase { 0, 64 }, ImpulseCase { 1, 1 },
                                             ImpulseCase { 64, 64 }, ImpulseCase { 63, 64 }, ImpulseCase { 100, 7 },
                                             ImpulseCase { 5000, 512 }));

TEST (DelayTest, TheImpulseOfDelay100AppearsInTheSecondBlockAtSample36)
{
    Delay<float> line;
    line.setDelay (100);
    Signal32 impulse (1, 64, 0.0f);
    impulse.getWritePointer (0)[0] = 1.0f;
    const Signal32 silence (1, 64, 0.0f);

    const Signal32 first = line.process (impulse);
    const Signal32 second = line.process (silence);
    EXPECT_EQ (rowOf (first, 0), std::vector<float> (64, 0.0f));
    std::vector<float> expected (64, 0.0f);
    expected[36] = 1.0f;
    EXPECT_EQ (rowOf (second, 0), expected);
}

TEST (DelayTest, DelayZeroPassesTheInputThroughAndDropsWhatWasQueued)
{
    Delay<float> line;
    line.setDelay (50);
    line.process (testing::makeNumberedSignal (2, 64, 1.0f));
    line.setDelay (0);
    const Signal32 input = testing::makeNumberedSignal (2, 64, 500.0f);
    const Signal32 output = line.process (input);
    EXPECT_EQ (rowOf (output, 0), rowOf (input, 0));
    EXPECT_EQ (rowOf (output, 1), rowOf (input, 1));
    EXPECT_EQ (line.getNumQueuedSamples(), 0);
}

TEST (DelayTest, AChangeOfChannelCountResetsTheLine)
{
    Delay<float> line;
    line.setDelay (10);
    line.process (Signal32 (1, 32, 1.0f));
    line.process (Signal32 (1, 32, 1.0f));

    const Signal32 output = line.process (Signal32 (2, 32, 3.0f));
    ASSERT_EQ (output.getNumChannels(), 2);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 32; ++n)
            EXPECT_EQ (output.getReadPointer (c)[n], n < 10 ? 0.0f : 3.0f) << c << " " << n;
}

TEST (DelayTest, ProcessIntoACallersSignalMatchesTheReturningForm)
{
    Delay<float> returning, into;
    returning.setDelay (37);
    into.setDelay (37);
    Signal32 output;
    for (int block = 0; block < 5; ++block)
    {
        const Signal32 input = testing::makeNumberedSignal (2, 16, static_cast<float> (block * 16));
        const Signal32 expected = returning.process (input);
        into.process (input, output);
        EXPECT_EQ (rowOf (output, 0), rowOf (expected, 0));
        EXPECT_EQ (rowOf (output, 1), rowOf (expected, 1));
    }
}

TEST (DelayTest, ASteadyDelayAllocatesNoBuffersOnceWarm)
{
    // The caller reuses one input and one output signal, as the engine's render path does.
    Delay<float> line;
    line.setDelay (300);
    Signal32 input (2, 64, 0.5f);
    Signal32 output;
    for (int block = 0; block < 10; ++block)
    {
        input.fill (static_cast<float> (block), 0);
        line.process (input, output);
    }

    const auto before = platform::getAlignedAllocationCount();
    for (int block = 0; block < 50; ++block)
    {
        input.fill (static_cast<float> (block), 0);
        line.process (input, output);
    }
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
}

TEST (DelayTest, APreparedLineAllocatesNothingWhileItsDelayIsAutomated)
{
    // Sweeps and jumps over the prepared range, a new delay before every block: each block
    // crossfades, in the ring itself.
    constexpr int longest = 24000;
    Delay<float> line;
    line.prepare (2, longest, 256);
    Signal32 input (2, 256, 0.5f);
    Signal32 output (2, 256);

    const int delays[] { 0, 1, 255, 256, 4000, 24000, 23999, 3, 24000, 0, 12345, 64 };
    std::int64_t allocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (const int delay : delays)
        {
            const int samples = std::min (delay + round, longest);
            line.setDelay (samples);
            const test::AllocationGuard guard;
            line.process (input, output);
            allocations += guard.getThreadAllocationCount();
            EXPECT_EQ (line.getNumQueuedSamples(), samples);
        }
    }
    EXPECT_EQ (allocations, 0);
}

TEST (DelayTest, WritingIntoTheInputAfterwardsDoesNotReachTheDelayedOutput)
{
    Delay<float> line;
    line.setDelay (8);
    Signal32 input (1, 8, 1.0f);
    line.process (input);
    input.fill (9.0f, 0); // the caller reuses its block
    const Signal32 output = line.process (Signal32 (1, 8, 0.0f));
    EXPECT_EQ (rowOf (output, 0), std::vector<float> (8, 1.0f));
}

//==============================================================================
struct ChangeCase
{
    int from;
    int to;
    int blockSize;
};

void PrintTo (const ChangeCase& change, std::ostream* os)
{
    *os << "delay " << change.from << " -> " << change.to << " in blocks of " << change.blockSize;
}

class DelayChangeTest : public ::testing::TestWithParam<ChangeCase>
{
};

/** The changes whose fades are at least 2 samples long: those move without a cut. */
class DelaySmoothChangeTest : public DelayChangeTest
{
};

const ChangeCase smoothChanges[] {
    { 400, 100, 64 }, { 1000, 10, 32 }, { 150, 149, 1 },                                       // shorter
    { 100, 400, 64 }, { 100, 150, 64 }, { 10, 1000, 512 }, { 64, 65, 1 }, { 300, 2000, 4096 }, // longer
};
const ChangeCase oneSampleChanges[] { { 5, 1, 4 }, { 1, 5, 4 } };

TEST_P (DelayChangeTest, TheChangeCrossfadesFromTheOldPositionToTheNewOne)
{
    // Every sample tells where it came from: x(t) = t + 1, and 1000 more in channel 1.
    const auto [from, to, blockSize] = GetParam();
    const int changeAt = ((std::max (from, to) + 2 * blockSize) / blockSize) * blockSize;
    const int length = changeAt + 2 * std::max (from, to) + 2 * blockSize;
    auto x = [] (int c, int t) { return t < 0 ? 0.0 : t + 1.0 + 1000.0 * c; };
    const auto output = runDelay (2, length, blockSize, from, { changeAt, to },
                                  [&] (int c, int t) { return static_cast<float> (x (c, t)); });

    // Shorter: a crossfade of `to` samples between the two read positions. Longer: the `from`
    // queued samples fade out in place and fade in `to - from` samples later, each over `from`.
    const int fadeLength = std::min (from, to);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < length; ++t)
        {
            const int p = t - changeAt;
            double expected = x (c, t - (p < 0 ? from : to));
            if (p >= 0 && p < to)
            {
                if (to < from)
                    expected = fadeOut (p, fadeLength) * x (c, t - from) + fadeIn (p, fadeLength) * x (c, t - to);
                else
                {
                    const int shift = to - from;
                    expected = (p < from ? fadeOut (p, fadeLength) * x (c, t - from) : 0.0)
                               + (p >= shift ? fadeIn (p - shift, fadeLength) * x (c, t - to) : 0.0);
                }
            }
            ASSERT_NEAR (output[static_cast<std::size_t> (c)][static_cast<std::size_t> (t)], expected,
                         2.0e-3 * (1.0 + std::abs (expected)))
                << "channel " << c << ", " << p << " samples after the change";
        }
}

TEST_P (DelaySmoothChangeTest, AConstantInputMovesWithoutAJump)
{
    // The longest step a fade of L samples takes is about pi / (2 L); two overlapping fades at
    // most twice that. A fade cut short would step by up to the full level.
    const auto [from, to, blockSize] = GetParam();
    const int fadeLength = std::min (from, to);
    const int changeAt = ((std::max (from, to) + 2 * blockSize) / blockSize) * blockSize;
    const int length = changeAt + 2 * std::max (from, to) + 2 * blockSize;
    const auto output = runDelay (1, length, blockSize, from, { changeAt, to }, [] (int, int) { return 1.0f; });

    const auto& row = output[0];
    const double bound = pi / fadeLength + 1.0e-5;
    for (int t = std::max (from, to) + 1; t < length; ++t)
        ASSERT_LE (std::abs (row[static_cast<std::size_t> (t)] - row[static_cast<std::size_t> (t - 1)]), bound)
            << "step at " << t - changeAt << " samples after the change";
    EXPECT_FLOAT_EQ (row.back(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (ShorterAndLonger, DelayChangeTest, ::testing::ValuesIn (smoothChanges));
INSTANTIATE_TEST_SUITE_P (OneSampleFades, DelayChangeTest, ::testing::ValuesIn (oneSampleChanges));
INSTANTIATE_TEST_SUITE_P (ShorterAndLonger, DelaySmoothChangeTest, ::testing::ValuesIn (smoothChanges));

TEST (DelayTest, OneSampleFadesHoldTheOldSampleOnceThenCut)
{
    // 5 -> 1: the one crossfade sample is the old position's; then the new delay runs.
    auto ramp = [] (int, int t) { return static_cast<float> (t + 1); };
    const auto shorter = runDelay (1, 24, 8, 5, { 8, 1 }, ramp)[0];
    EXPECT_EQ (std::vector<float> (shorter.begin() + 8, shorter.begin() + 12), (std::vector<float> { 4.0f, 9.0f, 10.0f, 11.0f }));

    // 1 -> 5: the one queued sample stays in place, its fade-in of one sample is silent, and the
    // new delay starts after four silent samples.
    const auto longer = runDelay (1, 24, 8, 1, { 8, 5 }, ramp)[0];
    EXPECT_EQ (std::vector<float> (longer.begin() + 8, longer.begin() + 16),
               (std::vector<float> { 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, 10.0f, 11.0f }));
}

} // namespace
} // namespace kelm::audio
