/*
 * Checks a queue that stores pushed signals as chunks and hands samples out in order, whatever
 * sizes were pushed. Chunks share the pusher's buffer, and a read position marks how far the front
 * chunk has been used. Popping and skipping advance that position and drop finished chunks, while
 * peeking leaves it alone. The first non-empty push sets the channel count, and a later push with
 * another count discards what is queued. Numbered samples make the source of each value visible in
 * the expected rows.
 */
#include "framework/signal/SignalFifo.h"

#include "framework/signal/VectorOps.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace kelm::audio
{
namespace
{

using testing::makeNumberedSignal;
using testing::rowOf;

/** Samples [first, first + count) of a numbered channel. */
std::vector<float> numbered (int channel, int first, int count, float offset = 0.0f)
{
    // Follows the numbering of the test signals: offset + channel * 1000 + sample. Channel 1,
    // sample 20 with offset 10000 is 11020.
    std::vector<float> values;
    for (int n = first; n < first + count; ++n)
        values.push_back (offset + static_cast<float> (channel * 1000 + n));
    return values;
}

// Compares floats by representation, because == treats negative and positive zero as equal.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

std::vector<float> concat (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** Three stereo chunks of 100, 50 and 200 samples; each chunk's samples are numbered with an
    offset (0, 10000, 20000) so that their origin shows. */
class SignalFifoChunksTest : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture, so each starts with 350 samples in three chunks
    // and no read position.
    void SetUp() override
    {
        fifo.push (makeNumberedSignal (2, 100, 0.0f));
        fifo.push (makeNumberedSignal (2, 50, 10000.0f));
        fifo.push (makeNumberedSignal (2, 200, 20000.0f));
    }

    SignalFifo fifo;
};

TEST_F (SignalFifoChunksTest, PopAcrossAChunkBorder)
{
    ASSERT_EQ (fifo.getNumSamples(), 350);
    // Takes all 100 samples of the first chunk and 20 of the second. That removes the first chunk
    // and leaves the read position at 20 within the new front, with 350 - 120 = 230 samples
    // queued.
    const Signal32 popped = fifo.pop (120);
    ASSERT_EQ (popped.getNumChannels(), 2);
    ASSERT_EQ (popped.getNumSamples(), 120);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (rowOf (popped, c), concat (numbered (c, 0, 100), numbered (c, 0, 20, 10000.0f))) << c;

    EXPECT_EQ (fifo.getNumChunks(), 2);
    EXPECT_EQ (fifo.getReadPosition(), 20);
    EXPECT_EQ (fifo.getNumSamples(), 230);

    // The rest comes out in order across the next border.
    const Signal32 rest = fifo.pop (230);
    EXPECT_EQ (rowOf (rest, 1), concat (numbered (1, 20, 30, 10000.0f), numbered (1, 0, 200, 20000.0f)));
    EXPECT_EQ (fifo.getNumSamples(), 0);
    EXPECT_EQ (fifo.getNumChunks(), 0);
}

TEST_F (SignalFifoChunksTest, PoppingExactlyTheFrontChunkRemovesIt)
{
    // 30 + 70 uses up the first chunk exactly. It must go at once, with the position back at 0,
    // rather than stay as a front chunk with nothing left.
    fifo.pop (30);
    fifo.pop (70);
    EXPECT_EQ (fifo.getNumChunks(), 2);
    EXPECT_EQ (fifo.getReadPosition(), 0);
    EXPECT_EQ (fifo.getNumSamples(), 250);
    EXPECT_EQ (rowOf (fifo.pop (1), 0), numbered (0, 0, 1, 10000.0f));
}

TEST_F (SignalFifoChunksTest, PeekTakesNothing)
{
    const Signal32 first = fifo.peek (130);
    const Signal32 second = fifo.peek (130);
    EXPECT_EQ (rowOf (first, 1), rowOf (second, 1));
    EXPECT_EQ (rowOf (first, 1), concat (numbered (1, 0, 100), numbered (1, 0, 30, 10000.0f)));
    EXPECT_EQ (fifo.getNumSamples(), 350);
    EXPECT_EQ (fifo.getReadPosition(), 0);

    fifo.skip (10);
    EXPECT_EQ (rowOf (fifo.peek (30), 0), numbered (0, 10, 30));
    EXPECT_EQ (fifo.getNumSamples(), 340);
}

TEST_F (SignalFifoChunksTest, PeekBeyondTheQueueLeavesTheRestOfTheDestination)
{
    // Leaves 10 samples, numbers 190 to 199 of the last chunk.
    fifo.skip (340);
    Signal32 destination (2, 15, -1.0f);
    fifo.peekInto (destination);
    // peekInto leaves the 5 samples it cannot supply untouched, whereas pop fills them with
    // silence.
    EXPECT_EQ (rowOf (destination, 0), concat (numbered (0, 190, 10, 20000.0f), std::vector<float> (5, -1.0f)));
}

TEST_F (SignalFifoChunksTest, SkipWalksChunksLikePop)
{
    // Zero and negative counts are ignored.
    fifo.skip (0);
    fifo.skip (-5);
    EXPECT_EQ (fifo.getNumSamples(), 350);

    // 149 is the first chunk's 100 plus 49 of the second, so one sample of the second chunk
    // remains before the border.
    fifo.skip (149);
    EXPECT_EQ (fifo.getNumChunks(), 2);
    EXPECT_EQ (fifo.getReadPosition(), 49);
    EXPECT_EQ (fifo.getNumSamples(), 201);
    EXPECT_EQ (rowOf (fifo.pop (2), 0), concat (numbered (0, 49, 1, 10000.0f), numbered (0, 0, 1, 20000.0f)));
}

TEST_F (SignalFifoChunksTest, SkippingEverythingKeepsTheChannelCount)
{
    // A skip beyond the end stops at what is queued. Unlike clear, it keeps the channel count.
    fifo.skip (1000);
    EXPECT_EQ (fifo.getNumSamples(), 0);
    EXPECT_EQ (fifo.getReadPosition(), 0);
    EXPECT_EQ (fifo.getNumChunks(), 0);
    EXPECT_EQ (fifo.getNumChannels(), 2);

    fifo.push (makeNumberedSignal (2, 10));
    EXPECT_EQ (fifo.getNumSamples(), 10);
    EXPECT_EQ (rowOf (fifo.pop (10), 1), numbered (1, 0, 10));
}

TEST_F (SignalFifoChunksTest, ClearUnsetsTheChannelCount)
{
    fifo.clear();
    EXPECT_EQ (fifo.getNumSamples(), 0);
    EXPECT_EQ (fifo.getNumChannels(), -1);
    // Without a channel count the queue cannot shape a block of silence, so the result has no
    // channels.
    EXPECT_EQ (fifo.pop (5).getNumChannels(), 0);
}

TEST_F (SignalFifoChunksTest, AnotherChannelCountDropsTheQueuedAudio)
{
    fifo.pop (10);
    // The 340 stereo samples still queued are dropped, and the read position left by the pop must
    // be reset with them.
    fifo.push (makeNumberedSignal (1, 40, 5.0f));
    EXPECT_EQ (fifo.getNumChannels(), 1);
    EXPECT_EQ (fifo.getNumSamples(), 40);
    EXPECT_EQ (fifo.getReadPosition(), 0);
    const Signal32 mono = fifo.pop (40);
    EXPECT_EQ (mono.getNumChannels(), 1);
    EXPECT_EQ (rowOf (mono, 0), numbered (0, 0, 40, 5.0f));
}

TEST_F (SignalFifoChunksTest, PoppingMoreThanIsQueuedFillsTheRestWithSilence)
{
    fifo.skip (345);
    const Signal32 popped = fifo.pop (8);
    EXPECT_EQ (rowOf (popped, 1), concat (numbered (1, 195, 5, 20000.0f), std::vector<float> (3, 0.0f)));
    EXPECT_EQ (fifo.getNumSamples(), 0);
}

TEST_F (SignalFifoChunksTest, PopAddIntoEqualsPoppingAndAddingBitForBit)
{
    // (samples skipped first, samples taken): within a chunk, across borders, and past the end,
    // where the silence added still turns a negative zero into a positive one.
    const std::vector<std::pair<int, int>> cases { { 0, 40 }, { 90, 70 }, { 20, 330 }, { 300, 60 }, { 350, 5 } };
    for (const auto& [skipped, taken] : cases)
    {
        SignalFifo viaWork, direct;
        for (SignalFifo* queue : { &viaWork, &direct })
        {
            *queue = fifo;
            queue->skip (skipped);
        }
        Signal32 expected = makeNumberedSignal (2, taken, -0.5f);
        // Channel 1 starts as negative zero. In the last case nothing is queued, and -0.0 + 0.0
        // gives +0.0, so leaving those samples untouched would fail the bit comparison.
        expected.fill (-0.0f, 0, taken, 1);
        Signal32 actual (2, taken);
        // Copies the samples into a buffer of its own, so both results start from identical bits
        // without sharing.
        copySignal (expected, actual);

        expected += viaWork.pop (taken);
        direct.popAddInto (actual);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < taken; ++i)
                ASSERT_EQ (bitsOf (actual.getReadPointer (c)[i]), bitsOf (expected.getReadPointer (c)[i]))
                    << "skip " << skipped << " take " << taken << " channel " << c << " sample " << i;
        // Both ways must also consume the same amount, including when more is taken than is
        // queued.
        EXPECT_EQ (direct.getNumSamples(), viaWork.getNumSamples());
        EXPECT_EQ (direct.getReadPosition(), viaWork.getReadPosition());
    }
}

//==============================================================================
TEST (SignalFifoTest, ANewQueueHasNoChannelsAndPopsEmptySignals)
{
    SignalFifo fifo;
    EXPECT_EQ (fifo.getNumChannels(), -1);
    const Signal32 popped = fifo.pop (10);
    EXPECT_EQ (popped.getNumChannels(), 0);
    EXPECT_EQ (popped.getNumSamples(), 0);
    EXPECT_EQ (popped.getData(), nullptr);
    EXPECT_EQ (fifo.peek (3).getData(), nullptr);
}

TEST (SignalFifoTest, EmptySignalsChangeNothing)
{
    SignalFifo fifo;
    fifo.push (Signal32());
    fifo.push (Signal32 (3, 0));
    EXPECT_EQ (fifo.getNumChannels(), -1);
    EXPECT_EQ (fifo.getNumSamples(), 0);

    fifo.push (makeNumberedSignal (2, 4));
    fifo.push (Signal32 (1, 0)); // would otherwise drop the stereo audio
    EXPECT_EQ (fifo.getNumChannels(), 2);
    EXPECT_EQ (fifo.getNumSamples(), 4);
}

TEST (SignalFifoTest, QueuedChunksShareThePushersBufferAndNeverSeeItsWrites)
{
    SignalFifo fifo;
    Signal32 block = makeNumberedSignal (1, 8);
    fifo.push (block);
    // One owner is the block, the other the queued chunk.
    EXPECT_EQ (block.getData().use_count(), 2);

    // The fill detaches the block from the shared buffer, so the chunk keeps the samples as they
    // were when pushed.
    block.fill (-1.0f, 0);
    EXPECT_EQ (rowOf (fifo.pop (8), 0), numbered (0, 0, 8));
}

TEST (SignalFifoTest, QueueingIntoAKeptSignalAllocatesNoSampleBuffers)
{
    // Pushing shares the pusher's buffer, and taking into a signal the owner keeps copies into
    // that signal: in steady state no sample buffer is allocated.
    SignalFifo fifo;
    const Signal32 block = makeNumberedSignal (2, 64);
    Signal32 output (2, 48);
    // Warm-up rounds: each leaves 64 - 48 = 16 samples, so 320 are queued before counting starts.
    for (int i = 0; i < 20; ++i)
    {
        fifo.push (block);
        fifo.popInto (output);
    }
    const auto before = platform::getAlignedAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        fifo.push (block);
        fifo.popInto (output);
        // Together with the 48 popped this takes out the 64 pushed, so the fill level stays
        // constant during the measured rounds.
        fifo.skip (16);
    }
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
    EXPECT_EQ (fifo.getNumSamples(), 20 * (64 - 48));
}

TEST (SignalFifoTest, TheRingGrowsWithoutLosingOrder)
{
    SignalFifo fifo;
    for (int i = 0; i < 40; ++i)
    {
        fifo.push (Signal32 (1, 3, static_cast<float> (i)));
        if (i % 3 == 0)
            fifo.skip (2); // keep the ring's front moving while it grows
    }
    const int queued = static_cast<int> (fifo.getNumSamples());
    // i % 3 == 0 holds for 14 of the 40 rounds (0, 3, ... 39), and each of them skips 2 samples:
    // 120 - 28 = 92.
    EXPECT_EQ (queued, 40 * 3 - 14 * 2);
    const auto row = rowOf (fifo.pop (queued), 0);
    // Each chunk holds its own index three times, so in the right order the values never fall. The
    // last one, 39, shows that the newest chunk is still at the end.
    for (std::size_t n = 1; n < row.size(); ++n)
        ASSERT_LE (row[n - 1], row[n]) << n;
    EXPECT_EQ (row.back(), 39.0f);
}

} // namespace
} // namespace kelm::audio
