#include "engine/dsp/PublishedHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace kelm::audio
{
namespace
{

/** Samples whose value is their position in the stream (exact in float up to 2^24), so that any
    copy shows where it came from. Channel 1 holds the negated positions. */
class CountingStream
{
public:
    Signal32 next (int numSamples)
    {
        Signal32 block (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            block.getWritePointer (0)[i] = static_cast<float> (written + i);
            block.getWritePointer (1)[i] = -static_cast<float> (written + i);
        }
        written += numSamples;
        return block;
    }

    std::int64_t written = 0;
};

/** True when signal holds the positions from first on, in both channels. */
::testing::AssertionResult holdsPositions (const Signal32& signal, std::int64_t first)
{
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const auto expected = static_cast<float> (first + i);
        if (signal.getReadPointer (0)[i] != expected || signal.getReadPointer (1)[i] != -expected)
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << signal.getReadPointer (0)[i] << ", position " << expected << " expected";
    }
    return ::testing::AssertionSuccess();
}

TEST (PublishedHistoryTest, PositionsNameTheSameSamplesForTheRecordAndThePublishedCopy)
{
    PublishedHistory history;
    history.allocate (2, 1000);
    CountingStream stream;
    for (const int size : { 300, 64, 500, 400 }) // 1264 samples: the oldest are gone
        history.write (stream.next (size));

    EXPECT_EQ (history.getPosition(), 1264);
    EXPECT_EQ (history.getNumSamples(), 1000);

    // The rendering thread reads from any held position on.
    Signal32 part (2, 200);
    history.copyFrom (500, part);
    EXPECT_TRUE (holdsPositions (part, 500));

    // The other thread gets the newest samples and the position they end at.
    Signal32 copy;
    EXPECT_EQ (history.snapshot (700, copy), 1264);
    EXPECT_EQ (copy.getNumSamples(), 700);
    EXPECT_TRUE (holdsPositions (copy, 564));
    EXPECT_EQ (history.snapshot (5000, copy), 1264);
    EXPECT_EQ (copy.getNumSamples(), 1000) << "at most what it holds";

    // A block longer than the record leaves its newest samples in both copies.
    history.write (stream.next (2500));
    EXPECT_EQ (history.snapshot (5000, copy), 3764);
    EXPECT_TRUE (holdsPositions (copy, 2764));
    history.copyFrom (3000, part);
    EXPECT_TRUE (holdsPositions (part, 3000));
}

TEST (PublishedHistoryTest, AClearForgetsTheRecordedSamplesButKeepsCountingPositions)
{
    PublishedHistory history;
    history.allocate (2, 1000);
    CountingStream stream;
    history.write (stream.next (600));
    history.clear();
    EXPECT_EQ (history.getNumSamples(), 0);
    EXPECT_EQ (history.getPosition(), 600);

    // Before the next write has handed anything over too: a rebuilt object primed from such a
    // snapshot would cross-fade in with audio from before a reset.
    Signal32 copy;
    EXPECT_EQ (history.snapshot (1000, copy), 600) << "the clear's place in the stream";
    EXPECT_EQ (copy.getNumSamples(), 0);

    history.write (stream.next (100));
    EXPECT_EQ (history.snapshot (1000, copy), 700);
    EXPECT_EQ (copy.getNumSamples(), 100) << "nothing from before the clear";
    EXPECT_TRUE (holdsPositions (copy, 600));
}

TEST (PublishedHistoryTest, SnapshotsWhileTheRendererWritesAreWholeAndTheRendererCatchesUpLater)
{
    // The renderer never waits for the publish lock: blocks it could not hand over go across
    // with a later one. Every snapshot is a gapless run ending at the position it reports.
    PublishedHistory history;
    history.allocate (2, 4096);
    CountingStream stream;
    std::atomic<bool> done { false };

    std::thread reader (
        [&]
        {
            Signal32 copy;
            std::int64_t previous = 0;
            while (! done.load())
            {
                const std::int64_t end = history.snapshot (3000, copy);
                ASSERT_GE (end, previous);
                ASSERT_TRUE (holdsPositions (copy, end - copy.getNumSamples()));
                previous = end;
            }
        });
    for (int block = 0; block < 20000; ++block)
        history.write (stream.next (64 + block % 7));
    done.store (true);
    reader.join();

    // Once the lock is free again, the next block hands over everything missed.
    history.write (stream.next (64));
    Signal32 copy;
    EXPECT_EQ (history.snapshot (4096, copy), stream.written);
    EXPECT_EQ (copy.getNumSamples(), 4096);
    EXPECT_TRUE (holdsPositions (copy, stream.written - 4096));
}

TEST (PublishedHistoryTest, FeedingTheRecordedBlocksTakesAFewACallAndRestartsFromTheRecentSamplesWhenThePlaceIsGone)
{
    struct Case
    {
        const char* name;
        int clearAfter;       // samples written before a clear (-1: no clear)
        std::int64_t fedUpTo; // where the filter's own input ends
        bool restarts;
        std::int64_t firstFed; // the first position fed
    };
    // 3000 samples are written in blocks of 100 into a history of 2000; the filter starts 250
    // samples from the history's start at the most.
    for (const Case& test : { Case { "held", -1, 2300, false, 2300 }, Case { "older than held", -1, 500, true, 2750 },
                              Case { "cleared since", 2800, 2300, true, 2800 } })
    {
        PublishedHistory history;
        history.allocate (2, 2000);
        CountingStream stream;
        while (stream.written < 3000)
        {
            if (stream.written == test.clearAfter)
                history.clear();
            history.write (stream.next (100));
        }

        std::int64_t position = test.fedUpTo;
        std::vector<std::int64_t> fedStarts;
        int restarts = 0;
        Signal32 work (2, 64);
        int calls = 0;
        for (bool caughtUp = false; ! caughtUp; ++calls)
        {
            caughtUp = feedRecordedSince (
                history, position, 250, 64, 3, work,
                [&] (const Signal32& block)
                {
                    EXPECT_LE (block.getNumSamples(), 64);
                    EXPECT_TRUE (holdsPositions (block, position)) << test.name;
                    fedStarts.push_back (position);
                },
                [&] { ++restarts; });
            ASSERT_LE (fedStarts.size(), static_cast<std::size_t> (3 * (calls + 1))) << test.name << ": at most three a call";
        }
        EXPECT_EQ (restarts, test.restarts ? 1 : 0) << test.name;
        ASSERT_FALSE (fedStarts.empty());
        EXPECT_EQ (fedStarts.front(), test.firstFed) << test.name;
        EXPECT_EQ (position, 3000) << test.name;
    }
}

} // namespace
} // namespace kelm::audio
