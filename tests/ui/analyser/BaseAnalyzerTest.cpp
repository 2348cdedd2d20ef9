/*
 * Tests how an analyser takes audio from one thread and analyses it on another. write() queues
 * blocks of varying length, and timerCallback() cuts the queue into equal chunks and passes them
 * to analyse(). What analyse() returns decides whether the analyser rests, and while it rests
 * silent blocks are not queued. The two analysers defined here keep what they were given, so that
 * the tests can compare it with the stream they wrote. The fixture stops the timer and the tests
 * call timerCallback() themselves; prepare() has to come before write(), because earlier blocks
 * are dropped.
 */
#include "ui/analyser/BaseAnalyzer.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "ui/widgets/IconButton.h"

#include "tests/support/AllocationGuard.h"
#include "tests/ui/theme/ThemeTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace kelm::ui
{
namespace
{
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

/** A signal whose samples count up from start (the same in every channel), so that chunks show
    where in the stream they were taken. */
Signal32 ramp (int channels, int length, int start)
{
    // A float holds whole numbers exactly up to 2^24, and the highest sample a test here reaches
    // is 96000. The tests may therefore compare samples with == and expect steps of exactly 1.
    Signal32 signal (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int index = 0; index < length; ++index)
            signal.getWritePointer (channel)[index] = static_cast<float> (start + index);
    return signal;
}

Signal32 constant (int channels, int length, float value)
{
    return Signal32 (channels, length, value);
}

/** True when another thread cannot take the mutex now. */
bool heldElsewhere (std::recursive_mutex& mutex)
{
    // The mutex is recursive, so the thread that owns it could lock it again and would learn
    // nothing. The attempt therefore runs on a new thread, forced by std::launch::async, and get()
    // waits for its answer.
    return std::async (std::launch::async,
                       [&mutex]
                       {
                           const bool taken = mutex.try_lock();
                           // Only the thread that took the mutex may release it, so it is given
                           // back here, before the task ends.
                           if (taken)
                               mutex.unlock();
                           return ! taken;
                       })
        .get();
}

/** Records every chunk it is given. */
class RecordingAnalyzer : public BaseAnalyzer
{
public:
    struct Chunk
    {
        int channels;
        int length;
        float first;
        float last;
        // Read from the highest channel, so a test can see what a channel was filled with when a
        // block did not have it.
        float lastOfLastChannel;
        bool contiguous; // each sample one more than the one before
        std::int64_t position;
    };

    // Keeps a summary of the chunk instead of its samples. The first and last sample are read
    // without a check, so a chunk needs at least one channel and one sample.
    bool analyse (const Signal32& chunk, std::int64_t position) override
    {
        const float* row = chunk.getReadPointer (0);
        bool contiguous = true;
        // Only channel 0 is checked. A lost, repeated or swapped sample breaks the step of 1 and
        // clears the flag for the whole chunk.
        for (int index = 1; index < chunk.getNumSamples(); ++index)
            contiguous = contiguous && row[index] == row[index - 1] + 1.0f;
        chunks.push_back ({ chunk.getNumChannels(), chunk.getNumSamples(), row[0], row[chunk.getNumSamples() - 1],
                            chunk.getReadPointer (chunk.getNumChannels() - 1)[chunk.getNumSamples() - 1], contiguous, position });
        // Measured inside the call, because the caller's lock can only be seen while it lasts.
        // Each chunk overwrites the flag, so a test reads the value from the last one.
        mutexHeldDuringAnalysis = heldElsewhere (mutex);
        // The test chooses the verdict, whatever the samples hold: true keeps the analyser awake,
        // false lets it rest.
        return reportSignal;
    }

    bool hasSettings() override { return withSettings; }

    void applySettings() override
    {
        ++applyCount;
        // Overwritten by each call, so a test can tell an apply made under the lock from one made
        // without it.
        mutexHeldDuringApply = heldElsewhere (mutex);
    }

    using BaseAnalyzer::settingsDialogClosed;

    // Gives a test the analyser's own mutex, so that another thread can hold it as a running
    // analysis would.
    std::recursive_mutex& lock() { return mutex; }

    std::vector<Chunk> chunks;
    bool reportSignal = true;
    bool withSettings = false;
    bool mutexHeldDuringAnalysis = false;
    int applyCount = 0;
    bool mutexHeldDuringApply = false;
};

class BaseAnalyzerTest : public theme_test::GuiTest
{
protected:
    BaseAnalyzerTest() { analyzer.stopTimer(); } // the tests drive the timer themselves

    void prepare (double sampleRate, int channels = 2) { analyzer.prepare (SpeakerConfiguration (channels, sampleRate)); }

    /** Prepared, then rested on one silent chunk. */
    void prepareAtRest()
    {
        prepare (48000.0);
        analyzer.reportSignal = false;
        // A chunk is cut only when more than one chunk is queued, so 960 samples would not be
        // enough. With 961 one chunk is analysed, analyse() returns false, and the analyser rests
        // with one sample still queued. Later tests count on that sample.
        analyzer.write (constant (2, 961, 0.0f));
        analyzer.timerCallback();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE (analyzer.isAtRest());
        analyzer.chunks.clear();
    }

    RecordingAnalyzer analyzer;
};

//==================================================================================================
TEST_F (BaseAnalyzerTest, ChunksLastOneFiftiethOfASecondRoundedHalvesToEven)
{
    struct Case
    {
        double sampleRate;
        int expected;
    };

    // The window is the rate divided by 50. 44125 / 50 = 882.5 goes to the even 882 and 44175 / 50
    // = 883.5 to the even 884; rounding halves up would give 883 for the first. A rate of 0 gives
    // an empty window.
    const std::vector<Case> cases { { 44100.0, 882 }, { 48000.0, 960 }, { 44150.0, 883 },
                                    { 44125.0, 882 }, { 44175.0, 884 }, { 0.0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        prepare (c.sampleRate);
        EXPECT_EQ (analyzer.getWindowSize(), c.expected);
        // A hop as long as the window means that chunks neither overlap nor leave gaps.
        EXPECT_EQ (analyzer.getHopSize(), c.expected);
    }
}

TEST_F (BaseAnalyzerTest, TimerTakesWholeChunksAndLeavesTheRest)
{
    prepare (44100.0);
    analyzer.write (ramp (2, 882, 0));
    analyzer.timerCallback();
    // Exactly one window is queued and nothing is taken yet. The single sample written next makes
    // it 883, which releases the chunk and leaves 1.
    EXPECT_TRUE (analyzer.chunks.empty());
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 882);

    analyzer.write (ramp (2, 1, 882));
    analyzer.timerCallback();
    ASSERT_EQ (analyzer.chunks.size(), 1u);
    EXPECT_EQ (analyzer.chunks[0].channels, 2);
    EXPECT_EQ (analyzer.chunks[0].length, 882);
    EXPECT_EQ (analyzer.chunks[0].first, 0.0f);
    EXPECT_TRUE (analyzer.chunks[0].contiguous);
    EXPECT_TRUE (analyzer.mutexHeldDuringAnalysis);
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 1);

    // Several chunks in one tick, in stream order, across block boundaries.
    for (int start = 883; start < 883 + 30 * 100; start += 100)
        analyzer.write (ramp (2, 100, start));
    analyzer.timerCallback();
    ASSERT_EQ (analyzer.chunks.size(), 4u); // 3001 queued: three more chunks leave 355
    for (std::size_t index = 1; index < analyzer.chunks.size(); ++index)
    {
        // Chunk 1 starts at 882, the sample left over from the tick before, and the next two at
        // 1764 and 2646. Chunks therefore join samples of separate writes without a seam.
        EXPECT_EQ (analyzer.chunks[index].first, static_cast<float> (882 * index));
        EXPECT_TRUE (analyzer.chunks[index].contiguous);
    }
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 3001 - 3 * 882);
}

TEST_F (BaseAnalyzerTest, BlocksFromAnotherThreadArriveWholeAndInOrder)
{
    prepare (48000.0, 2);
    constexpr int blockLength = 64;
    constexpr int numBlocks = 600; // 38400 samples: less than a second, so no overflow

    std::atomic<bool> done { false };
    std::thread audioThread (
        [this, &done]
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                analyzer.write (ramp (2, blockLength, block * blockLength));
                if (block % 50 == 0)
                    std::this_thread::yield();
            }
            done = true;
        });

    // Ticking while the other thread still writes makes reads and writes of the queue overlap in
    // time.
    while (! done)
        analyzer.timerCallback();
    audioThread.join();
    // Blocks written after the loop's last tick are still queued. No more can come after the join,
    // so this tick takes everything that can still be cut.
    analyzer.timerCallback();

    const int total = numBlocks * blockLength;
    // 38400 samples are exactly 40 windows, but the last window would need one more sample behind
    // it: (38400 - 1) / 960 = 39.
    const auto expectedChunks = static_cast<std::size_t> ((total - 1) / 960);
    ASSERT_EQ (analyzer.chunks.size(), expectedChunks);
    for (std::size_t index = 0; index < analyzer.chunks.size(); ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (analyzer.chunks[index].length, 960);
        EXPECT_EQ (analyzer.chunks[index].first, static_cast<float> (960 * index));
        EXPECT_TRUE (analyzer.chunks[index].contiguous);
    }
}

TEST_F (BaseAnalyzerTest, MoreThanASecondQueuedIsDroppedAndCountedWithoutOutput)
{
    struct Case
    {
        int queuedBefore;
        bool overflow;
    };

    // What counts is the queue before the next write. 44100 samples are exactly one second and
    // still accepted; with one more, the next write is an overflow.
    const std::vector<Case> cases { { 44100, false }, { 44101, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.queuedBefore);
        prepare (44100.0);
        // The count is compared before and after the write, so the result does not depend on
        // whether prepare() clears it.
        const auto overflowsBefore = analyzer.getNumOverflows();
        analyzer.write (ramp (2, c.queuedBefore, 0));

        // The audio thread does no I/O: an overflow is only counted.
        testing::internal::CaptureStderr();
        analyzer.write (ramp (2, 10, c.queuedBefore));
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

        EXPECT_EQ (analyzer.getNumOverflows() - overflowsBefore, c.overflow ? 1 : 0);
        // After an overflow only the new block of 10 samples counts as queued. Without one it is
        // 44100 + 10.
        EXPECT_EQ (analyzer.getNumQueuedSamples(), c.overflow ? 10 : c.queuedBefore + 10);

        // The dropped audio is never analysed; the block after it stays queued.
        analyzer.chunks.clear();
        analyzer.timerCallback();
        // Without overflow (44100 + 9) / 882 = 50 chunks are cut, and 44110 % 882 = 10 samples
        // stay. With overflow the 10 new samples are too few for a chunk.
        EXPECT_EQ (analyzer.chunks.size(), c.overflow ? 0u : static_cast<std::size_t> ((c.queuedBefore + 9) / 882));
        EXPECT_EQ (analyzer.getNumQueuedSamples(), c.overflow ? 10 : (c.queuedBefore + 10) % 882);
        // Both cases have 10 samples left here, and 900 more make 910, enough for one chunk.
        analyzer.write (ramp (2, 900, c.queuedBefore + 10));
        analyzer.timerCallback();
        ASSERT_FALSE (analyzer.chunks.empty());
        EXPECT_EQ (analyzer.chunks.back().last + 1.0f - analyzer.chunks.back().first, 882.0f);
        EXPECT_TRUE (analyzer.chunks.back().contiguous);
        if (c.overflow)
        {
            // The chunk starts with the block that caused the overflow, at 44101, which shows that
            // the older samples are gone and the new ones are complete.
            EXPECT_EQ (analyzer.chunks.front().first, static_cast<float> (c.queuedBefore));
        }
    }
}

TEST_F (BaseAnalyzerTest, BeforePrepareNothingIsQueued)
{
    testing::internal::CaptureStderr();
    analyzer.write (constant (1, 10, 0.5f));
    analyzer.write (constant (1, 10, 0.5f));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 0);
    // Both refused blocks are counted, not just the first.
    EXPECT_EQ (analyzer.getNumDroppedBlocks(), 2);

    analyzer.timerCallback();
    EXPECT_TRUE (analyzer.chunks.empty());
}

TEST_F (BaseAnalyzerTest, WriteReturnsAtOnceWhileAnotherThreadHoldsTheAnalyserLock)
{
    prepare (48000.0);

    // The message thread in the middle of an analysis, or of a reset or a settings change.
    std::promise<void> locked;
    std::promise<void> release;
    // A std::future cannot be copied, so it is moved into the lambda. The thread keeps the mutex
    // until the test fulfils the release promise.
    std::thread messageThread (
        [this, &locked, released = release.get_future()]
        {
            const std::lock_guard<std::recursive_mutex> lock (analyzer.lock());
            locked.set_value();
            released.wait();
        });
    // Waits until the other thread really owns the mutex. Otherwise the writes could finish before
    // it was locked, and the test would show nothing.
    locked.get_future().wait();

    auto written = std::async (std::launch::async,
                               [this]
                               {
                                   for (int block = 0; block < 10; ++block)
                                       analyzer.write (ramp (2, 256, block * 256));
                               });
    // A write that waited for the mutex would run into this limit, since the mutex is released
    // only afterwards. The limit turns such a wait into a failed check instead of a test that
    // hangs.
    const bool returned = written.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
    // Has to come before the join and the wait, which could not end while the other thread still
    // held the mutex.
    release.set_value();
    messageThread.join();
    written.wait();

    EXPECT_TRUE (returned);
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 10 * 256);
}

TEST_F (BaseAnalyzerTest, PrepareWhileTheAudioThreadWritesKeepsTheQueueWhole)
{
    prepare (48000.0, 2);

    std::atomic<bool> stop { false };
    std::thread audioThread (
        [this, &stop]
        {
            const auto block = ramp (2, 128, 0);
            while (! stop)
            {
                analyzer.write (block);
                // A host's blocks come apart, which leaves prepare its turn.
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        // Even rounds use 44.1 kHz and odd rounds 96 kHz, with 1, 2 and 3 channels in turn, while
        // the writer keeps sending two channels.
        prepare (round % 2 == 0 ? 44100.0 : 96000.0, 1 + round % 3);
        analyzer.timerCallback();
    }
    stop = true;
    audioThread.join();

    // Every chunk analysed was a whole window of one prepared shape.
    for (const auto& chunk : analyzer.chunks)
    {
        // 882 and 1920 are the windows of 44.1 and 96 kHz. No tick ran at the initial 48 kHz, so a
        // chunk of 960 cannot appear either.
        EXPECT_TRUE (chunk.length == 882 || chunk.length == 1920) << chunk.length;
        EXPECT_GE (chunk.channels, 1);
        EXPECT_LE (chunk.channels, 3);
    }
    // The last round leaves the analyser at 96 kHz, where the ring holds 1.25 s and one window:
    // 120000 + 1920 samples.
    EXPECT_LE (analyzer.getNumQueuedSamples(), static_cast<std::int64_t> (1.25 * 96000.0) + 1920);
}

//==================================================================================================
TEST_F (BaseAnalyzerTest, StartsAtRestAndPrepareWakesIt)
{
    EXPECT_TRUE (analyzer.isAtRest());
    analyzer.write (constant (2, 100, 0.0f));
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 0);

    prepare (48000.0);
    EXPECT_FALSE (analyzer.isAtRest());
    analyzer.write (constant (2, 100, 0.0f)); // silent, but queued until an analysis rests
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 100);
}

TEST_F (BaseAnalyzerTest, RestsWhileSilentAndWakesOnSignal)
{
    prepareAtRest();
    // This is the one sample left over from coming to rest.
    const auto queued = analyzer.getNumQueuedSamples();

    // Silent blocks are dropped; ticks analyse nothing, even with enough queued from before.
    analyzer.write (constant (2, 2000, 0.0f));
    EXPECT_EQ (analyzer.getNumQueuedSamples(), queued);
    analyzer.write (constant (2, 2000, 1.0f));
    analyzer.write (constant (2, 10, 0.0f)); // queued again: no longer resting
    EXPECT_FALSE (analyzer.isAtRest());
    // 1 + 2000 + 10 = 2011. The loud block woke the analyser, and from then on silence is part of
    // the stream again.
    EXPECT_EQ (analyzer.getNumQueuedSamples(), queued + 2010);

    analyzer.reportSignal = true;
    analyzer.timerCallback();
    EXPECT_FALSE (analyzer.chunks.empty());
    EXPECT_FALSE (analyzer.isAtRest());
}

/** Tells silence from signal by the chunk's samples, keeps the loudest sample it analysed, and
    can have a block written while it analyses, as the audio thread may at that moment. */
class PeakAnalyzer : public BaseAnalyzer
{
public:
    bool analyse (const Signal32& chunk, std::int64_t) override
    {
        // The block is written before this chunk is measured, while the tick is still running.
        // std::exchange leaves the member empty, so the block is written once and not again for
        // the next chunk.
        if (! blockDuringAnalysis.isEmpty())
            write (std::exchange (blockDuringAnalysis, Signal32()));

        float chunkPeak = 0.0f;
        for (int channel = 0; channel < chunk.getNumChannels(); ++channel)
            for (int index = 0; index < chunk.getNumSamples(); ++index)
                chunkPeak = std::max (chunkPeak, std::abs (chunk.getReadPointer (channel)[index]));
        // The peak is kept over all chunks, but the verdict is about this chunk alone. Otherwise
        // one loud chunk would keep the analyser awake for good.
        peak = std::max (peak, chunkPeak);
        return chunkPeak > 0.0f;
    }

    Signal32 blockDuringAnalysis;
    float peak = 0.0f;
};

TEST_F (BaseAnalyzerTest, TheLastSamplesOfASoundAreAnalysedBeforeTheDisplayRests)
{
    // A short transient ends the sound; the host goes on with silence. Chunks are 960 samples.
    struct Case
    {
        const char* name;
        int silenceBefore;        // samples queued before the tick
        bool writtenWhileTicking; // the transient arrives while the tick analyses the silence
    };
    // In the first case 960 + 64 = 1024 samples give one silent chunk and leave the transient
    // queued. In the second, 961 samples give one silent chunk, and the transient joins the one
    // sample left over. Both times analyse() reports silence while sound is still waiting.
    for (const Case& test : { Case { "short of a chunk when the tick comes", 960, false },
                              Case { "arriving as the tick decides to rest", 961, true } })
    {
        SCOPED_TRACE (test.name);
        // This analyser hides the fixture's. Each case gets a new one, so the peak starts at 0,
        // and its own timer has to be stopped as well.
        PeakAnalyzer analyzer;
        analyzer.stopTimer();
        analyzer.prepare (SpeakerConfiguration (2, 48000.0));
        analyzer.write (constant (2, test.silenceBefore, 0.0f));
        const Signal32 transient = constant (2, 64, 1.0f);
        if (test.writtenWhileTicking)
            analyzer.blockDuringAnalysis = transient;
        else
            analyzer.write (transient);
        analyzer.timerCallback();

        // Each round offers 1920 silent samples. Together with the 64 or 65 still queued they
        // complete the chunk that holds the transient. An analyser that had rested too early would
        // drop these blocks, and the transient would never be analysed.
        for (int tick = 0; tick < 4; ++tick)
        {
            for (int block = 0; block < 4; ++block)
                analyzer.write (constant (2, 480, 0.0f));
            analyzer.timerCallback();
        }
        EXPECT_EQ (analyzer.peak, 1.0f) << "the transient was never analysed";
        EXPECT_TRUE (analyzer.isAtRest()) << "silence after it rests the display";
    }
}

TEST_F (BaseAnalyzerTest, LevelMeasureDecidesSilence)
{
    struct Case
    {
        const char* what;
        Signal32 block;
        bool silent;
    };

    Signal32 tiny (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < 512; ++index)
            tiny.getWritePointer (channel)[index] = index % 2 == 0 ? 1e-11f : -1e-11f;

    Signal32 sine (2, 480);
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < 480; ++index)
            sine.getWritePointer (channel)[index] = std::sin (2.0f * 3.14159265f * 1000.0f * index / 48000.0f);

    Signal32 oneClick (2, 2048, 0.0f);
    // One negative sample in the second channel only. A measure that looked at the first channel
    // alone, or at the highest signed value, would call this block silent.
    oneClick.getWritePointer (1)[700] = -1.0f;

    const std::vector<Case> cases {
        { "zeros", constant (2, 512, 0.0f), true },
        { "+-1e-11", tiny, true },
        { "empty", Signal32(), true },
        { "no samples", Signal32 (2, 0), true },
        { "full-scale stereo sine", sine, false },
        { "one negative click", oneClick, false },
        { "dc 1e-9", constant (1, 64, 1e-9f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The verdict shows only on a resting analyser: a silent block leaves it at rest, another
        // one wakes it. Each case therefore starts from rest.
        prepareAtRest();
        analyzer.write (c.block);
        EXPECT_EQ (analyzer.isAtRest(), c.silent);
    }
}

TEST_F (BaseAnalyzerTest, CallersVerdictAndPosition)
{
    prepareAtRest();
    analyzer.write (constant (2, 1000, 1.0f), true, 5);
    EXPECT_TRUE (analyzer.isAtRest()); // loud, but the caller says silent

    analyzer.write (ramp (2, 1000, 0), false, 1234);
    EXPECT_FALSE (analyzer.isAtRest());
    analyzer.reportSignal = true;
    analyzer.timerCallback();
    ASSERT_FALSE (analyzer.chunks.empty());
    // The chunk begins with the sample left over from resting, yet it carries the position given
    // with the block, not one moved back by a sample.
    EXPECT_EQ (analyzer.chunks.back().position, 1234);
}

TEST_F (BaseAnalyzerTest, PositionStaysZeroWithTheDefaultPositionMode)
{
    prepare (48000.0);
    for (int block = 0; block < 20; ++block)
        analyzer.write (ramp (2, 100, block * 100));
    analyzer.timerCallback();
    ASSERT_FALSE (analyzer.chunks.empty());
    for (const auto& chunk : analyzer.chunks)
        EXPECT_EQ (chunk.position, 0);
}

TEST_F (BaseAnalyzerTest, ResetAndDoubleClickEmptyTheQueueAndWake)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &analyzer, &analyzer, now, {}, now, 2, false);

    for (const bool byMouse : { false, true })
    {
        SCOPED_TRACE (byMouse);
        prepareAtRest();
        // The sample left over from resting makes sure that there is something to empty.
        ASSERT_GT (analyzer.getNumQueuedSamples(), 0);

        // The handler is called through juce::Component, where it is public, so the override runs
        // whatever access the analyser gives it.
        if (byMouse)
            static_cast<juce::Component&> (analyzer).mouseDoubleClick (doubleClick);
        else
            analyzer.reset();

        EXPECT_EQ (analyzer.getNumQueuedSamples(), 0);
        EXPECT_FALSE (analyzer.isAtRest());
    }
}

//==================================================================================================
TEST_F (BaseAnalyzerTest, WriteCopiesTheBlockWithoutAllocating)
{
    prepare (48000.0, 2);
    // The blocks are built before the guard exists, since building them allocates memory that
    // would be counted.
    std::vector<Signal32> blocks;
    for (int index = 0; index < 8; ++index)
        blocks.push_back (ramp (2, 256, index * 256));

    {
        kelm::test::AllocationGuard guard;
        for (const auto& block : blocks)
            analyzer.write (block);
        EXPECT_EQ (guard.getAllocationCount(), 0);
    }

    // The engine's buffers are not kept, so it can write its next block in place.
    for (const auto& block : blocks)
        EXPECT_EQ (block.getData().use_count(), 1);
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 8 * 256);
}

TEST_F (BaseAnalyzerTest, LongWideAndNarrowBlocksAreCopiedWithoutAllocating)
{
    prepare (48000.0, 2);

    // One ramp runs on through three blocks of different widths: 0 to 8191 in stereo, 8192 to 8447
    // in four channels and 8448 to 8959 in mono.
    std::vector<Signal32> blocks { ramp (2, 8192, 0), ramp (4, 256, 8192), ramp (1, 512, 8448) };
    blocks[1].fill (-1.0f, 0, -1, 2); // channels the meter was not prepared for
    blocks[1].fill (-1.0f, 0, -1, 3);
    {
        kelm::test::AllocationGuard guard;
        for (const auto& block : blocks)
            analyzer.write (block);
        EXPECT_EQ (guard.getAllocationCount(), 0);
    }
    for (const auto& block : blocks)
        EXPECT_EQ (block.getData().use_count(), 1);
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 8192 + 256 + 512);
    EXPECT_EQ (analyzer.getNumDroppedBlocks(), 0);

    // One stream of the prepared width: extra channels left out, a missing one silent.
    analyzer.timerCallback();
    // (8960 - 1) / 960 = 9. The last of these chunks covers 7680 to 8639 and so ends inside the
    // mono block.
    ASSERT_EQ (analyzer.chunks.size(), 9u);
    for (std::size_t index = 0; index < analyzer.chunks.size(); ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (analyzer.chunks[index].channels, 2);
        EXPECT_EQ (analyzer.chunks[index].first, static_cast<float> (960 * index));
        EXPECT_TRUE (analyzer.chunks[index].contiguous);
        // The second channel: the ramp, then silence where the mono block ends the last chunk.
        EXPECT_EQ (analyzer.chunks[index].lastOfLastChannel, index < 8 ? analyzer.chunks[index].last : 0.0f);
    }
}

TEST_F (BaseAnalyzerTest, ABlockBeyondTheRingsRoomIsCutAndCounted)
{
    prepare (48000.0, 1);
    // The ring holds 1.25 s and one window (60960 samples). The second block overflows, but the
    // first is still in the ring until the timer drops it, so only its first part fits.
    analyzer.write (ramp (1, 48001, 0));
    analyzer.write (ramp (1, 48000, 48001));
    EXPECT_EQ (analyzer.getNumOverflows(), 1);
    EXPECT_EQ (analyzer.getNumDroppedBlocks(), 1);
    // Only 12959 samples of the second block fit. The first block no longer counts as queued,
    // although it still takes up room.
    EXPECT_EQ (analyzer.getNumQueuedSamples(), 60960 - 48001);

    analyzer.timerCallback();
    // (12959 - 1) / 960 gives 13 chunks, and the first of them starts with the second block's
    // first sample.
    ASSERT_EQ (analyzer.chunks.size(), static_cast<std::size_t> ((60960 - 48001 - 1) / 960));
    EXPECT_EQ (analyzer.chunks.front().first, 48001.0f);
    EXPECT_TRUE (analyzer.chunks.front().contiguous);
}

TEST_F (BaseAnalyzerTest, CopiesAreReusedOnceAnalysed)
{
    prepare (48000.0, 1);
    const auto block = ramp (1, 480, 0);

    // Far more blocks than the analyser keeps copies of, analysed as they come.
    for (int round = 0; round < 2000; ++round)
    {
        analyzer.write (block);
        // Each tick finds 960 new samples. The first takes nothing, as one window alone is not
        // enough; each later tick takes one chunk and leaves one window. 1000 ticks therefore give
        // 999 chunks.
        if (round % 2 == 1)
            analyzer.timerCallback();
    }
    EXPECT_EQ (block.getData().use_count(), 1);
    EXPECT_EQ (analyzer.chunks.size(), 999u);
}

//==================================================================================================
TEST_F (BaseAnalyzerTest, SettingsButtonSitsInTheLowerLeftCornerWhenThereAreSettings)
{
    auto* button = dynamic_cast<IconButton*> (analyzer.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getTooltip(), "Show Analyzer Settings");
    EXPECT_TRUE (button->isFlat());
    EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), juce::Colours::white.withBrightness (0.7f));

    for (const bool withSettings : { false, true, false })
    {
        SCOPED_TRACE (withSettings);
        analyzer.withSettings = withSettings;
        // JUCE calls resized() only when the size changes. The height goes from 150 to 160 and
        // back, so that the button is laid out anew in each round.
        analyzer.setSize (200, 150 + (withSettings ? 10 : 0));
        EXPECT_EQ (button->isVisible(), withSettings);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (4, analyzer.getHeight() - 28, 28, 28));
    }
}

TEST_F (BaseAnalyzerTest, SettingsDialogAppliesUnderTheMutexOnOkAndApply)
{
    analyzer.settingsDialogClosed (PropertyEditor::cancelResult);
    EXPECT_EQ (analyzer.applyCount, 0);

    analyzer.settingsDialogClosed (PropertyEditor::okResult);
    EXPECT_EQ (analyzer.applyCount, 1);
    EXPECT_TRUE (analyzer.mutexHeldDuringApply);

    PropertyEditor dialog ("Settings", &analyzer.getSettings(), PropertyEditor::dialogMode);
    analyzer.propertiesApplied (dialog, &analyzer.getSettings());
    EXPECT_EQ (analyzer.applyCount, 2);
    EXPECT_TRUE (analyzer.mutexHeldDuringApply);
}

TEST_F (BaseAnalyzerTest, EverySettingsChangeApplies)
{
    analyzer.getSettings().setValue (3, 1.5f, true);
    EXPECT_EQ (analyzer.applyCount, 1);
    // A plain write to the settings applies them without taking the mutex, unlike the dialog's OK.
    EXPECT_FALSE (analyzer.mutexHeldDuringApply);

    // A dialog over the settings: Cancel changes nothing, OK writes and applies.
    const std::list<std::shared_ptr<kelm::BasePropertyRepresentation>> rows { std::make_shared<kelm::TextEditorRepresentation> (
        3, "Value", std::list<std::string> {}) };
    int result = 0;
    auto dialog = PropertyEditor::createDialog ("Analyzer Settings", &analyzer.getSettings(), rows, &analyzer,
                                                [&] (int r)
                                                {
                                                    result = r;
                                                    analyzer.settingsDialogClosed (r);
                                                });
    auto* field = dynamic_cast<juce::TextEditor*> (dialog->getChildComponent (dialog->getNumChildComponents() - 2));
    ASSERT_NE (field, nullptr);
    // The second argument suppresses the change message, so the text can reach the settings only
    // through the way the dialog is closed.
    field->setText ("2.5", false);

    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), dialog.get());
    EXPECT_EQ (result, PropertyEditor::cancelResult);
    EXPECT_FLOAT_EQ (analyzer.getSettings().getValue (3, 0.0f), 1.5f);
    EXPECT_EQ (analyzer.applyCount, 1);

    // Replacing the cancelled dialog destroys it together with its text field, so the field has to
    // be looked up again.
    dialog = PropertyEditor::createDialog ("Analyzer Settings", &analyzer.getSettings(), rows, &analyzer,
                                           [&] (int r)
                                           {
                                               result = r;
                                               analyzer.settingsDialogClosed (r);
                                           });
    field = dynamic_cast<juce::TextEditor*> (dialog->getChildComponent (dialog->getNumChildComponents() - 2));
    field->setText ("2.5", false);
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog.get());
    EXPECT_EQ (result, PropertyEditor::okResult);
    EXPECT_FLOAT_EQ (analyzer.getSettings().getValue (3, 0.0f), 2.5f);
    // The row's write, the dialog's apply and its OK each apply the settings.
    EXPECT_EQ (analyzer.applyCount, 4);
}

TEST_F (BaseAnalyzerTest, IsANamelessComponentThatTakesNoFocus)
{
    EXPECT_TRUE (analyzer.getName().isEmpty());
    EXPECT_TRUE (analyzer.getTitle().isEmpty());
    EXPECT_FALSE (analyzer.getWantsKeyboardFocus());
    EXPECT_FALSE (analyzer.hasSettings());
    EXPECT_TRUE (analyzer.getSettingsRepresentations().empty());
}

TEST_F (BaseAnalyzerTest, TimerRunsEveryFortyMilliseconds)
{
    // The fixture has stopped the timer of its own analyser, so this needs a new one. Two chunks
    // of 1/50 s fall into each interval of 40 ms.
    RecordingAnalyzer fresh;
    EXPECT_TRUE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.getTimerInterval(), 40);
}

} // namespace
} // namespace kelm::ui
