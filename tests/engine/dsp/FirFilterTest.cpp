#include "engine/dsp/FirFilter.h"

#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/ConvolutionWork.h"
#include "tests/support/SignalTestHelpers.h"
#include "tests/support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

static_assert (! std::is_copy_constructible_v<FirFilter> && ! std::is_copy_assignable_v<FirFilter>);

using Samples = std::vector<double>;
using Channels = std::vector<Samples>; // one row per channel

// Block-size rule of a stream: a fixed size, or (randomBlocks) a new size on every call.
constexpr int randomBlocks = 0;

/** Decaying noise of unit energy per channel, rounded to float so that the reference convolves
    exactly the taps the filter gets. */
Channels makeResponse (int numChannels, int length, unsigned seed)
{
    Channels rows = test::makeNoiseRows (numChannels, length, 1.0, seed);
    for (auto& row : rows)
    {
        double energy = 0.0;
        for (std::size_t k = 0; k < row.size(); ++k)
        {
            row[k] *= std::exp (-3.0 * static_cast<double> (k) / static_cast<double> (length));
            energy += row[k] * row[k];
        }
        for (auto& tap : row)
            tap = static_cast<float> (tap / std::sqrt (energy));
    }
    return rows;
}

Signal32 toSignal (const Channels& rows, int start, int count)
{
    Signal32 signal (static_cast<int> (rows.size()), count);
    for (std::size_t c = 0; c < rows.size(); ++c)
        for (int n = 0; n < count; ++n)
            signal.getWritePointer (static_cast<int> (c))[n] = static_cast<float> (rows[c][static_cast<std::size_t> (start + n)]);
    return signal;
}

Signal32 toSignal (const Channels& rows)
{
    return toSignal (rows, 0, static_cast<int> (rows.front().size()));
}

Samples rowAsSamples (const Signal32& signal, int channel)
{
    const float* row = signal.getReadPointer (channel);
    return Samples (row, row + signal.getNumSamples());
}

/** Linear convolution in double, truncated to the input's length (input before sample 0 is
    silence). Inputs are rounded to float first, like the filter's. */
Samples convolve (const Samples& input, const Samples& response)
{
    Samples rounded (input.size());
    std::transform (input.begin(), input.end(), rounded.begin(),
                    [] (double x) { return static_cast<double> (static_cast<float> (x)); });
    Samples output (input.size(), 0.0);
    const std::size_t length = input.size();
    for (std::size_t k = 0; k < response.size() && k < length; ++k)
    {
        const double tap = response[k];
        double* out = output.data() + k;
        const double* in = rounded.data();
        for (std::size_t n = 0; n < length - k; ++n)
            out[n] += tap * in[n];
    }
    return output;
}

/** Splits a stream of totalLength samples into blocks: blockSize each, or random sizes that
    often are powers of two. */
std::vector<int> makeBlockSizes (int totalLength, int blockSize, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> anySize (1, 2000);
    std::uniform_int_distribution<int> order (7, 12);
    std::vector<int> sizes;
    for (int done = 0; done < totalLength;)
    {
        int size = blockSize;
        if (blockSize == randomBlocks)
            size = random() % 2 == 0 ? anySize (random) : 1 << order (random);
        size = std::min (size, totalLength - done);
        sizes.push_back (size);
        done += size;
    }
    return sizes;
}

/** Runs input[start, start + sum of blocks) through process, appending every result's channels
    to outputs (one Channels per result). */
void runProcess (FirFilter& filter, const Channels& input, int start, const std::vector<int>& blocks, std::vector<Channels>& outputs)
{
    for (const int size : blocks)
    {
        const auto& results = filter.process (toSignal (input, start, size));
        outputs.resize (results.size(), Channels (input.size()));
        for (std::size_t j = 0; j < results.size(); ++j)
        {
            ASSERT_EQ (results[j].getNumChannels(), static_cast<int> (input.size()));
            ASSERT_EQ (results[j].getNumSamples(), size);
            for (std::size_t c = 0; c < input.size(); ++c)
            {
                const float* row = results[j].getReadPointer (static_cast<int> (c));
                outputs[j][c].insert (outputs[j][c].end(), row, row + size);
            }
        }
        start += size;
    }
}

Channels runSummed (FirFilter& filter, const Channels& input, const std::vector<int>& blocks)
{
    Channels outputs (static_cast<std::size_t> (filter.getNumOutputs()));
    int start = 0;
    for (const int size : blocks)
    {
        const Signal32 result = filter.processSummed (toSignal (input, start, size));
        EXPECT_EQ (result.getNumChannels(), filter.getNumOutputs());
        EXPECT_EQ (result.getNumSamples(), size);
        for (std::size_t j = 0; j < outputs.size(); ++j)
        {
            const float* row = result.getReadPointer (static_cast<int> (j));
            outputs[j].insert (outputs[j].end(), row, row + size);
        }
        start += size;
    }
    return outputs;
}

/** Every sample from `from` on within tolerance of the reference; reports the first one that is
    not (a gap in the tap coverage shows as a run of failures from a fixed sample on). */
void expectMatches (const Samples& actual, const Samples& expected, int from, double tolerance, const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (std::size_t n = static_cast<std::size_t> (from); n < actual.size(); ++n)
        if (std::abs (actual[n] - expected[n]) > tolerance)
        {
            ADD_FAILURE() << what << ": sample " << n << " is " << actual[n] << ", expected " << expected[n];
            return;
        }
}

// Float FFT convolution of unit-energy responses with noise of amplitude 1.
constexpr double tolerance = 2.0e-5;

//==============================================================================
// Against direct convolution: every response length, every block size, both layouts, with the
// first taps of long blocks by dot products (not prepared) or by transform (prepared).
struct StreamCase
{
    int responseLength;
    int blockSize;
    bool denser;
    bool prepared;
};

std::string blockName (int blockSize)
{
    return blockSize == randomBlocks ? std::string ("randomBlocks") : "block" + std::to_string (blockSize);
}

std::string describe (const ::testing::TestParamInfo<StreamCase>& info)
{
    const auto& c = info.param;
    return "taps" + std::to_string (c.responseLength) + "_" + blockName (c.blockSize) + (c.denser ? "_denser" : "_default")
           + (c.prepared ? "_prepared" : "");
}

class FirFilterStreamTest : public ::testing::TestWithParam<StreamCase>
{
protected:
    static constexpr int numChannels = 2;
    static constexpr int longestBlock = 8192;

    /** The input, the response and the reference output of one response length, computed once
        for all block sizes and layouts. */
    struct Reference
    {
        Channels input;
        Channels response;
        Channels output;
    };

    static const Reference& referenceFor (int responseLength)
    {
        static std::map<int, Reference> references;
        auto found = references.find (responseLength);
        if (found != references.end())
            return found->second;

        // Long enough for the whole response plus two of the longest blocks.
        const int streamLength = responseLength + 2 * longestBlock + 1000;
        Reference reference { test::makeNoiseRows (numChannels, streamLength, 1.0, 11),
                              makeResponse (numChannels, responseLength, 23),
                              {} };
        for (int c = 0; c < numChannels; ++c)
            reference.output.push_back (
                convolve (reference.input[static_cast<std::size_t> (c)], reference.response[static_cast<std::size_t> (c)]));
        return references.emplace (responseLength, std::move (reference)).first->second;
    }
};

TEST_P (FirFilterStreamTest, EqualsDirectConvolutionFromTheFirstBlock)
{
    const auto& param = GetParam();
    const Reference& reference = referenceFor (param.responseLength);

    FirFilter filter;
    if (param.denser)
        filter.setDenserPartitioning();
    if (param.prepared)
        filter.prepare (longestBlock);
    filter.setImpulseResponse (toSignal (reference.response));

    std::vector<Channels> outputs;
    const int length = static_cast<int> (reference.input.front().size());
    runProcess (filter, reference.input, 0, makeBlockSizes (length, param.blockSize, 5), outputs);
    ASSERT_EQ (outputs.size(), 1u);
    for (int c = 0; c < numChannels; ++c)
        expectMatches (outputs[0][static_cast<std::size_t> (c)], reference.output[static_cast<std::size_t> (c)], 0, tolerance,
                       "channel " + std::to_string (c));
}

std::vector<StreamCase> makeStreamCases()
{
    std::vector<StreamCase> cases;
    for (const bool denser : { false, true })
        for (const int length : { 1, 100, 128, 129, 700, 1000, 4096, 20000 })
            for (const int block : { 1, 64, 100, 128, 512, 4096, 8192, randomBlocks })
                cases.push_back ({ length, block, denser, false });
    for (const int length : { 128, 129, 1000, 20000 })
        for (const int block : { 63, 64, 100, 512, 4096, 8192, randomBlocks })
            cases.push_back ({ length, block, true, true });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (AllLengthsAndBlocks, FirFilterStreamTest, ::testing::ValuesIn (makeStreamCases()), describe);

//==============================================================================
// Layout.
struct LayoutCase
{
    int responseLength;
    bool denser;
    std::vector<int> sizes;
    int coveredLength;
};

class FirFilterLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

std::string describeLayout (const ::testing::TestParamInfo<LayoutCase>& info)
{
    return "taps" + std::to_string (info.param.responseLength) + (info.param.denser ? "_denser" : "_default");
}

TEST_P (FirFilterLayoutTest, SplitsTheResponseIntoDoublingPartitions)
{
    const auto& param = GetParam();
    FirFilter filter;
    if (param.denser)
        filter.setDenserPartitioning();
    filter.setImpulseResponse (Signal32 (1, param.responseLength, 0.5f));

    EXPECT_EQ (filter.getPartitionSizes(), param.sizes);
    EXPECT_EQ (filter.getCoveredLength(), param.coveredLength);

    // Partitions follow each other without gaps from the end of the direct part on.
    int offset = FirFilter::directTapCount;
    ASSERT_EQ (filter.getPartitionOffsets().size(), param.sizes.size());
    for (std::size_t index = 0; index < param.sizes.size(); ++index)
    {
        EXPECT_EQ (filter.getPartitionOffsets()[index], offset);
        EXPECT_GE (offset, param.sizes[index]) << "a partition must start at least its size into the response";
        offset += param.sizes[index];
    }
}

INSTANTIATE_TEST_SUITE_P (
    Lengths, FirFilterLayoutTest,
    ::testing::Values (LayoutCase { 100, false, {}, 128 }, LayoutCase { 129, false, { 2 }, 129 },
                       LayoutCase { 700, false, { 128, 256, 256 }, 700 }, LayoutCase { 1000, false, { 128, 256, 512 }, 1000 },
                       // Up to the largest size the partitions double, then they repeat it.
                       LayoutCase { 48000,
                                    false,
                                    { 128, 256, 512, 1024, 2048, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096 },
                                    48000 },
                       LayoutCase { 20000, true, { 128, 256, 512, 1024, 2048, 1024, 4096, 4096, 4096, 4096 }, 20000 }),
    describeLayout);

using Segments = std::vector<FirFilter::Partition::Segment>;

/** (size, segments) of every partition that runs, in order. */
std::vector<std::pair<int, Segments>> runningPartitions (const FirFilter& filter)
{
    std::vector<std::pair<int, Segments>> running;
    for (const auto& partition : filter.getPartitions())
        running.emplace_back (partition->getSize(), partition->getSegments());
    return running;
}

TEST (FirFilterLayout, TheBlockSizeNeverRearrangesThePartitions)
{
    // Hosts change the block size from call to call: the partitions that run stay the same
    // objects, whatever the sizes.
    FirFilter filter (Signal32 (1, 1000, 0.1f));
    const auto layout = runningPartitions (filter);
    std::vector<const FirFilter::Partition*> objects;
    for (const auto& partition : filter.getPartitions())
        objects.push_back (partition.get());
    EXPECT_EQ (layout, (std::vector<std::pair<int, Segments>> {
                           { 128, { { 128, 128 } } }, { 256, { { 256, 256 } } }, { 512, { { 512, 512 } } } }));

    for (const int blockSize : { 512, 100, 1024, 128, 1, 4096 })
    {
        filter.process (Signal32 (1, blockSize, 0.0f));
        EXPECT_EQ (runningPartitions (filter), layout) << blockSize;
        ASSERT_EQ (filter.getPartitions().size(), objects.size());
        for (std::size_t index = 0; index < objects.size(); ++index)
            EXPECT_EQ (filter.getPartitions()[index].get(), objects[index]) << blockSize;
    }
}

TEST (FirFilterLayout, PartitionsOfOneSizeWholeSizesApartShareOneObject)
{
    FirFilter filter;
    filter.setDenserPartitioning();
    filter.setImpulseResponse (Signal32 (1, 20000, 0.1f));
    // Layout offsets 128 ... 4096 (1024), then 4096-sample partitions from 5120 on, all four on
    // one transform; the 1024 at 4096 is four sizes after the one at 1024.
    EXPECT_EQ (runningPartitions (filter), (std::vector<std::pair<int, Segments>> {
                                               { 128, { { 128, 128 } } },
                                               { 256, { { 256, 256 } } },
                                               { 512, { { 512, 512 } } },
                                               { 1024, { { 1024, 1024 }, { 4096, 1024 } } },
                                               { 2048, { { 2048, 2048 } } },
                                               { 4096, { { 5120, 4096 }, { 9216, 4096 }, { 13312, 4096 }, { 17408, 4096 } } } }));
}

//==============================================================================
// Pure delays: an impulse at tap k delays by exactly k samples, from the very first block.
struct DelayCase
{
    int delay;
    int blockSize;
    bool denser;
};

class FirFilterDelayTest : public ::testing::TestWithParam<DelayCase>
{
};

std::string describeDelay (const ::testing::TestParamInfo<DelayCase>& info)
{
    return "delay" + std::to_string (info.param.delay) + "_" + blockName (info.param.blockSize)
           + (info.param.denser ? "_denser" : "_default");
}

TEST_P (FirFilterDelayTest, ImpulseAtTapKDelaysByKSamples)
{
    const auto& param = GetParam();
    Signal32 response (1, param.delay + 1, 0.0f);
    response.getWritePointer (0)[param.delay] = 1.0f;
    FirFilter filter;
    if (param.denser)
        filter.setDenserPartitioning();
    filter.setImpulseResponse (response);

    const int length = param.delay + 3 * std::max (param.blockSize, 1000);
    const Channels input = test::makeNoiseRows (1, length, 1.0, 3);
    std::vector<Channels> outputs;
    runProcess (filter, input, 0, makeBlockSizes (length, param.blockSize, 9), outputs);

    Samples expected (static_cast<std::size_t> (length), 0.0);
    for (int n = param.delay; n < length; ++n)
        expected[static_cast<std::size_t> (n)] = static_cast<float> (input[0][static_cast<std::size_t> (n - param.delay)]);
    expectMatches (outputs[0][0], expected, 0, 1.0e-5, "delay " + std::to_string (param.delay));
}

INSTANTIATE_TEST_SUITE_P (Delays, FirFilterDelayTest,
                          ::testing::Values (DelayCase { 0, 64, false }, DelayCase { 5, 1, false }, DelayCase { 127, 100, false },
                                             DelayCase { 128, 64, false }, DelayCase { 129, 512, false },
                                             DelayCase { 1000, 128, false }, DelayCase { 4095, 4096, false },
                                             DelayCase { 8191, 8192, false },
                                             // With blocks of 8192 the denser layout's partition at offset 5120 reaches
                                             // past the head: taps 8192 to 9215 belong to it.
                                             DelayCase { 8192, 8192, true }, DelayCase { 8700, 8192, true },
                                             DelayCase { 9215, 8192, true }, DelayCase { 9216, 8192, true },
                                             DelayCase { 16384, 16384, true }, DelayCase { 5000, randomBlocks, true }),
                          describeDelay);

//==============================================================================
// Several responses, and the summed form.
TEST (FirFilterOutputs, EachResponseGivesItsOwnResult)
{
    const Channels input = test::makeNoiseRows (2, 12000, 1.0, 41);
    const Channels first = makeResponse (2, 3000, 42);
    const Channels second = makeResponse (2, 3000, 43);
    FirFilter filter;
    filter.setImpulseResponses ({ toSignal (first), toSignal (second) });

    std::vector<Channels> outputs;
    runProcess (filter, input, 0, makeBlockSizes (12000, randomBlocks, 44), outputs);
    ASSERT_EQ (outputs.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c)
    {
        expectMatches (outputs[0][c], convolve (input[c], first[c]), 0, tolerance, "result 0 channel " + std::to_string (c));
        expectMatches (outputs[1][c], convolve (input[c], second[c]), 0, tolerance, "result 1 channel " + std::to_string (c));
    }
}

struct SummedCase
{
    int numChannels;
    int numOutputs;
    int responseLength;
    int blockSize;
    bool prepared = false; // long blocks' first taps by transform
};

class FirFilterSummedTest : public ::testing::TestWithParam<SummedCase>
{
};

std::string describeSummed (const ::testing::TestParamInfo<SummedCase>& info)
{
    const auto& c = info.param;
    return std::to_string (c.numChannels) + "in" + std::to_string (c.numOutputs) + "out_taps" + std::to_string (c.responseLength)
           + "_" + blockName (c.blockSize) + (c.prepared ? "_prepared" : "");
}

TEST_P (FirFilterSummedTest, OutputJIsTheSumOverChannelsOfTheirConvolutions)
{
    const auto& param = GetParam();
    const int length = param.responseLength + 9000;
    const Channels input = test::makeNoiseRows (param.numChannels, length, 1.0, 51);
    std::vector<Channels> responses;
    std::vector<Signal32> signals;
    for (int j = 0; j < param.numOutputs; ++j)
    {
        responses.push_back (makeResponse (param.numChannels, param.responseLength, 60u + static_cast<unsigned> (j)));
        signals.push_back (toSignal (responses.back()));
    }
    FirFilter filter;
    filter.setDenserPartitioning();
    if (param.prepared)
        filter.prepare (4096);
    filter.setImpulseResponses (signals);

    const Channels outputs = runSummed (filter, input, makeBlockSizes (length, param.blockSize, 52));
    ASSERT_EQ (outputs.size(), static_cast<std::size_t> (param.numOutputs));
    for (std::size_t j = 0; j < outputs.size(); ++j)
    {
        Samples expected (static_cast<std::size_t> (length), 0.0);
        for (std::size_t c = 0; c < input.size(); ++c)
        {
            const Samples part = convolve (input[c], responses[j][c]);
            for (std::size_t n = 0; n < part.size(); ++n)
                expected[n] += part[n];
        }
        expectMatches (outputs[j], expected, 0, 2.0 * tolerance, "output " + std::to_string (j));
    }
}

INSTANTIATE_TEST_SUITE_P (Shapes, FirFilterSummedTest,
                          ::testing::Values (SummedCase { 2, 2, 100, 64 }, SummedCase { 2, 2, 5000, 64 },
                                             SummedCase { 2, 2, 5000, 100 }, SummedCase { 2, 2, 5000, 512 },
                                             SummedCase { 2, 2, 5000, randomBlocks }, SummedCase { 3, 2, 2000, 256 },
                                             SummedCase { 1, 4, 2000, 100 }, SummedCase { 2, 2, 5000, 512, true },
                                             SummedCase { 2, 2, 5000, randomBlocks, true }, SummedCase { 3, 2, 2000, 256, true },
                                             SummedCase { 1, 4, 2000, 100, true }),
                          describeSummed);

//==============================================================================
// A new load mid-stream: from the next block on, the output is the convolution of the whole
// input with the new response. A response longer than any before reaches back past what the
// first one needed: prepared for its length, the filter still holds that input.
struct ReloadCase
{
    int firstLength;
    int secondLength;
    int blockSize;
    bool denser;
    int preparedLength = 0; // 0: not prepared
};

class FirFilterReloadTest : public ::testing::TestWithParam<ReloadCase>
{
};

std::string describeReload (const ::testing::TestParamInfo<ReloadCase>& info)
{
    const auto& c = info.param;
    return "taps" + std::to_string (c.firstLength) + "to" + std::to_string (c.secondLength) + "_" + blockName (c.blockSize)
           + (c.denser ? "_denser" : "_default") + (c.preparedLength > 0 ? "_prepared" + std::to_string (c.preparedLength) : "");
}

TEST_P (FirFilterReloadTest, NewResponseAppliesToTheWholeHistoryFromTheNextBlock)
{
    const auto& param = GetParam();
    const int before = std::max (param.firstLength, param.secondLength) + 3000;
    const int after = param.secondLength + 3 * std::max (param.blockSize, 512);
    const Channels input = test::makeNoiseRows (2, before + after, 1.0, 71);
    const Channels first = makeResponse (2, param.firstLength, 72);
    const Channels second = makeResponse (2, param.secondLength, 73);

    FirFilter filter;
    if (param.denser)
        filter.setDenserPartitioning();
    if (param.preparedLength > 0)
        filter.prepare (param.blockSize == randomBlocks ? 4096 : param.blockSize, param.preparedLength);
    filter.setImpulseResponse (toSignal (first));
    std::vector<Channels> outputs;
    const auto blocksBefore = makeBlockSizes (before, param.blockSize, 74);
    runProcess (filter, input, 0, blocksBefore, outputs);
    filter.setImpulseResponse (toSignal (second));
    runProcess (filter, input, before, makeBlockSizes (after, param.blockSize, 75), outputs);

    for (std::size_t c = 0; c < 2; ++c)
    {
        const Samples old = convolve (Samples (input[c].begin(), input[c].begin() + before), first[c]);
        Samples expected = convolve (input[c], second[c]);
        std::copy (old.begin(), old.begin() + before, expected.begin());
        expectMatches (outputs[0][c], expected, 0, tolerance, "channel " + std::to_string (c));
    }
}

INSTANTIATE_TEST_SUITE_P (Loads, FirFilterReloadTest,
                          ::testing::Values (ReloadCase { 20000, 700, 64, false }, ReloadCase { 20000, 700, 512, true },
                                             ReloadCase { 20000, 3000, 4096, true }, ReloadCase { 9000, 300, randomBlocks, false },
                                             ReloadCase { 5000, 5000, 100, true }, ReloadCase { 700, 1000, 128, false },
                                             ReloadCase { 65, 20000, 256, false, 20000 }, ReloadCase { 300, 30000, 64, true, 30000 },
                                             ReloadCase { 1000, 12000, randomBlocks, false, 16000 }),
                          describeReload);

//==============================================================================
// Spreading: a partition that starts well past its own size into the response has its frame due
// some blocks after the frame's input is complete, and spreads the frame's transforms over those
// blocks instead of running them all in the block that completes the input.
TEST (FirFilterSpreading, APartitionWithRoomBeforeItsFrameIsDueSpreadsItOverTheBlocksAndStaysExact)
{
    // Denser layout of 20000 taps: 128 ... 2048 at 2048, each frame due in the block after the
    // one that completes its input; then 4096-sample partitions from 5120 on, whose frames are
    // due 1024 samples (16 blocks) after their input is complete.
    const Channels input = test::makeNoiseRows (2, 30000, 1.0, 91);
    std::vector<Channels> responses { makeResponse (2, 20000, 92), makeResponse (2, 20000, 93) };
    FirFilter filter;
    filter.setDenserPartitioning();
    filter.setImpulseResponses ({ toSignal (responses[0]), toSignal (responses[1]) });

    constexpr int blockSize = 64;
    std::map<int, int> longestRun, run; // by partition size: consecutive blocks with a frame in progress
    Channels outputs (2);
    for (int start = 0; start + blockSize <= 30000; start += blockSize)
    {
        const Signal32 result = filter.processSummed (toSignal (input, start, blockSize));
        for (std::size_t j = 0; j < 2; ++j)
            outputs[j].insert (outputs[j].end(), result.getReadPointer (static_cast<int> (j)),
                               result.getReadPointer (static_cast<int> (j)) + blockSize);
        for (const auto& partition : filter.getPartitions())
        {
            const int size = partition->getSize();
            run[size] = partition->getPendingSteps() > 0 ? run[size] + 1 : 0;
            longestRun[size] = std::max (longestRun[size], run[size]);
        }
    }
    // Two forward and two inverse transforms spread over the 17 blocks until the frame is due:
    // the frame stays in progress through most of them. A frame due in the next block is done
    // there.
    EXPECT_GE (longestRun[4096], 12);
    EXPECT_LE (longestRun[4096], 16);
    for (const int size : { 128, 256, 512, 1024, 2048 })
        EXPECT_LE (longestRun[size], 1) << size;

    const int length = static_cast<int> (outputs[0].size());
    for (std::size_t j = 0; j < 2; ++j)
    {
        Samples expected (static_cast<std::size_t> (length), 0.0);
        for (std::size_t c = 0; c < 2; ++c)
        {
            const Samples part = convolve (Samples (input[c].begin(), input[c].begin() + length), responses[j][c]);
            for (int n = 0; n < length; ++n)
                expected[static_cast<std::size_t> (n)] += part[static_cast<std::size_t> (n)];
        }
        expectMatches (outputs[j], expected, 0, 2.0 * tolerance, "output " + std::to_string (j));
    }
}

//==============================================================================
// Reset, priming, centred filtering.
TEST (FirFilterReset, OutputContinuesInStepFromSilence)
{
    const Channels input = test::makeNoiseRows (1, 14000, 1.0, 81);
    const Channels response = makeResponse (1, 5000, 82);
    FirFilter filter (toSignal (response));

    std::vector<Channels> outputs;
    runProcess (filter, input, 0, makeBlockSizes (7000, 100, 83), outputs);
    filter.reset();

    // Straight after the reset, silence gives silence.
    const auto& silent = filter.process (Signal32 (1, 300, 0.0f));
    EXPECT_EQ (silent.front().getChannelMaxima().front(), 0.0f);
    EXPECT_EQ (silent.front().getChannelMinima().front(), 0.0f);

    // Then the filter hears only what came after the reset.
    Channels fresh { Samples (input[0].begin() + 7000, input[0].end()) };
    std::vector<Channels> after;
    runProcess (filter, fresh, 0, makeBlockSizes (7000, 100, 84), after);
    Samples withSilence (300, 0.0);
    withSilence.insert (withSilence.end(), fresh[0].begin(), fresh[0].end());
    Samples expected = convolve (withSilence, response[0]);
    expected.erase (expected.begin(), expected.begin() + 300);
    expectMatches (after[0][0], expected, 0, tolerance, "after reset");
}

TEST (FirFilterReset, TheBlocksAfterItDoNoMoreWorkThanThoseOfASteadyStream)
{
    // Owners reset on the audio thread: the reset allocates and transforms nothing, and the
    // blocks after it compute only the frames their own samples complete, not every frame of
    // the silent history at once. In both forms, with partitions that share their transforms
    // over several segments.
    constexpr int blockSize = 64;
    for (const bool summed : { false, true })
    {
        SCOPED_TRACE (summed ? "summed" : "per channel");
        FirFilter filter;
        filter.setDenserPartitioning();
        filter.setImpulseResponses ({ toSignal (makeResponse (2, 20000, 131)), toSignal (makeResponse (2, 20000, 132)) });
        filter.prepare (blockSize);
        const Signal32 block = toSignal (test::makeNoiseRows (2, blockSize, 1.0, 133));
        const auto run = [&] { return summed ? filter.processSummed (block) : filter.process (block).front(); };
        for (int done = 0; done < 40000; done += blockSize)
            run();

        const auto before = filter.countTransformedSamples();
        {
            const test::AllocationGuard guard;
            filter.reset();
            EXPECT_EQ (guard.getThreadAllocationCount(), 0);
        }
        EXPECT_EQ (filter.countTransformedSamples(), before);

        const auto bound = test::mostTransformedSamplesPerBlock (filter, blockSize, summed);
        std::int64_t most = 0;
        for (int done = 0; done < 40000; done += blockSize)
        {
            const auto start = filter.countTransformedSamples();
            run();
            most = std::max (most, filter.countTransformedSamples() - start);
        }
        EXPECT_LE (most, bound);
    }
}

TEST (FirFilterPrime, NextBlockContinuesAsIfThePrimedInputHadBeenProcessed)
{
    // Long enough that the primed input is longer than the history's headroom.
    const int primed = 10000;
    const Channels input = test::makeNoiseRows (2, primed + 8000, 1.0, 91);
    const Channels response = makeResponse (2, 6000, 92);
    const Signal32 primedInput = toSignal (input, 0, primed);

    for (const bool usedBefore : { false, true })
    {
        FirFilter filter;
        filter.setDenserPartitioning();
        filter.setImpulseResponse (toSignal (response));
        if (usedBefore)
        {
            // Unrelated audio leaves frames queued in every partition; priming must drop them.
            const Channels other = test::makeNoiseRows (2, 9000, 1.0, 93);
            std::vector<Channels> ignored;
            runProcess (filter, other, 0, makeBlockSizes (9000, 64, 94), ignored);
        }
        filter.primeHistory (primedInput);

        std::vector<Channels> outputs;
        runProcess (filter, input, primed, makeBlockSizes (8000, 64, 95), outputs);
        for (std::size_t c = 0; c < 2; ++c)
        {
            Samples expected = convolve (input[c], response[c]);
            expected.erase (expected.begin(), expected.begin() + primed);
            expectMatches (outputs[0][c], expected, 0, tolerance,
                           std::string (usedBefore ? "used filter" : "new filter") + " channel " + std::to_string (c));
        }
    }
}

struct AheadCase
{
    int blockSize;
    bool summed;
};

TEST (FirFilterPrime, FramesComputedAheadLeaveTheNextBlockOnlyItsOwnAndKeepTheOutput)
{
    // A filter primed with a long input owes the transforms of the spectra that its later
    // segments read; computed ahead (off the audio thread), the first block afterwards
    // transforms no more than a steady block can, and the output is what the filter primed
    // alone gives (whose output the test above checks). 256 lays out a head partition.
    const int length = 100000;
    const int numChannels = 2;
    const Channels input = test::makeNoiseRows (numChannels, length + 4096, 1.0, 96);
    const Signal32 response = toSignal (makeResponse (numChannels, length, 97));
    const Signal32 primedInput = toSignal (input, 0, length);

    for (const AheadCase& test :
         { AheadCase { 64, true }, AheadCase { 64, false }, AheadCase { 256, true }, AheadCase { 100, false } })
    {
        const std::string name = std::to_string (test.blockSize) + (test.summed ? " summed" : " per channel");
        auto makeFilter = [&]
        {
            auto filter = std::make_unique<FirFilter>();
            filter->setDenserPartitioning();
            filter->setImpulseResponse (response);
            filter->process (Signal32 (numChannels, test.blockSize, 0.0f)); // laid out for the blocks
            filter->primeHistory (primedInput);
            return filter;
        };
        auto run = [&] (FirFilter& filter, int start) -> Signal32
        {
            const Signal32 block = toSignal (input, start, test.blockSize);
            return test.summed ? filter.processSummed (block) : filter.process (block).front();
        };

        const auto ahead = makeFilter();
        const auto plain = makeFilter();
        ahead->computeFramesAhead (test.summed);
        const std::int64_t steadyBound = test::mostTransformedSamplesPerBlock (*ahead, test.blockSize, test.summed);

        float largestDifference = 0.0f;
        float largestSample = 0.0f;
        for (int start = length; start + test.blockSize <= length + 4096; start += test.blockSize)
        {
            const std::int64_t aheadBefore = ahead->countTransformedSamples();
            const std::int64_t plainBefore = plain->countTransformedSamples();
            const Signal32 fromAhead = run (*ahead, start);
            const Signal32 fromPlain = run (*plain, start);
            if (start == length)
            {
                EXPECT_LE (ahead->countTransformedSamples() - aheadBefore, steadyBound) << name;
                EXPECT_GT (plain->countTransformedSamples() - plainBefore, 3 * steadyBound) << name << ": the fixture owes nothing";
            }
            for (int c = 0; c < fromAhead.getNumChannels(); ++c)
                for (int i = 0; i < test.blockSize; ++i)
                {
                    largestSample = std::max (largestSample, std::abs (fromPlain.getReadPointer (c)[i]));
                    largestDifference = std::max (largestDifference,
                                                  std::abs (fromAhead.getReadPointer (c)[i] - fromPlain.getReadPointer (c)[i]));
                }
        }
        EXPECT_GT (largestSample, 0.1f) << name;
        EXPECT_LE (largestDifference, 1.0e-5f * largestSample) << name;
    }
}

TEST (FirFilterPrime, AdvancedBlocksLeaveTheStreamWhereProcessedOnesDo)
{
    // A filter that only advances through some blocks (no output) goes on exactly like one that
    // processed them. 256 runs a head partition, 100 the direct part.
    const int numChannels = 2;
    const Channels input = test::makeNoiseRows (numChannels, 30000, 1.0, 98);
    const Signal32 response = toSignal (makeResponse (numChannels, 12000, 99));

    for (const AheadCase& test : { AheadCase { 64, true }, AheadCase { 256, false }, AheadCase { 100, true } })
    {
        const std::string name = std::to_string (test.blockSize) + (test.summed ? " summed" : " per channel");
        FirFilter advanced, processed;
        for (FirFilter* filter : { &advanced, &processed })
        {
            filter->setDenserPartitioning();
            filter->setImpulseResponse (response);
        }
        auto run = [&] (FirFilter& filter, int start) -> Signal32
        {
            const Signal32 block = toSignal (input, start, test.blockSize);
            return test.summed ? filter.processSummed (block) : filter.process (block).front();
        };

        int start = 0;
        for (; start < 15000; start += test.blockSize)
        {
            advanced.advance (toSignal (input, start, test.blockSize), test.summed);
            run (processed, start);
        }
        for (; start + test.blockSize <= 30000; start += test.blockSize)
        {
            const Signal32 fromAdvanced = run (advanced, start);
            const Signal32 fromProcessed = run (processed, start);
            for (int c = 0; c < fromAdvanced.getNumChannels(); ++c)
                for (int i = 0; i < test.blockSize; ++i)
                    ASSERT_EQ (fromAdvanced.getReadPointer (c)[i], fromProcessed.getReadPointer (c)[i])
                        << name << " at " << start + i;
        }
    }
}

TEST (FirFilterCentred, SymmetricKernelKeepsAConstantIncludingTheEdges)
{
    FirFilter filter (testing::makeSignal ({ { 0.25f, 0.5f, 0.25f } }));
    const Signal32 result = filter.filterCentred (Signal32 (1, 50, 2.0f), true);
    ASSERT_EQ (result.getNumSamples(), 50);
    for (const float sample : testing::rowOf (result, 0))
        EXPECT_FLOAT_EQ (sample, 2.0f);

    const Signal32 unextended = filter.filterCentred (Signal32 (1, 50, 2.0f), false);
    EXPECT_FLOAT_EQ (unextended.getReadPointer (0)[0], 1.5f);
    EXPECT_FLOAT_EQ (unextended.getReadPointer (0)[25], 2.0f);
    EXPECT_FLOAT_EQ (unextended.getReadPointer (0)[49], 1.5f);
}

TEST (FirFilterCentred, LongKernelFiltersAroundItsCentreWithExtendedEdges)
{
    // 301 taps reach into the tail partitions; even length checks the rounding of the centre.
    for (const int length : { 301, 300 })
    {
        const Channels kernel = makeResponse (2, length, 101);
        const Channels signal = test::makeNoiseRows (2, 1500, 1.0, 102);
        FirFilter filter (toSignal (kernel));
        // A block of the stream before must not leak into the finite signal's result.
        filter.process (toSignal (test::makeNoiseRows (2, 700, 1.0, 103)));

        const Signal32 result = filter.filterCentred (toSignal (signal), true);
        const int before = (length - 1) / 2;
        for (std::size_t c = 0; c < 2; ++c)
        {
            Samples padded (static_cast<std::size_t> (before), signal[c].front());
            padded.insert (padded.end(), signal[c].begin(), signal[c].end());
            padded.insert (padded.end(), static_cast<std::size_t> (length - before - 1), signal[c].back());
            Samples expected = convolve (padded, kernel[c]);
            expected.erase (expected.begin(), expected.begin() + length - 1);
            expectMatches (rowAsSamples (result, static_cast<int> (c)), expected, 0, tolerance,
                           "length " + std::to_string (length) + " channel " + std::to_string (c));
        }
    }
}

//==============================================================================
// Real time: after the first blocks of a size, process allocates no aligned memory.
struct SteadyCase
{
    int blockSize;
    bool denser;
    bool summed;
};

class FirFilterSteadyStateTest : public ::testing::TestWithParam<SteadyCase>
{
};

std::string describeSteady (const ::testing::TestParamInfo<SteadyCase>& info)
{
    const auto& c = info.param;
    return blockName (c.blockSize) + (c.denser ? "_denser" : "_default") + (c.summed ? "_summed" : "_perChannel");
}

TEST_P (FirFilterSteadyStateTest, ProcessAllocatesNothingOnceWarm)
{
    const auto& param = GetParam();
    const int length = 20000;
    FirFilter filter;
    if (param.denser)
        filter.setDenserPartitioning();
    filter.setImpulseResponses ({ toSignal (makeResponse (2, length, 111)), toSignal (makeResponse (2, length, 112)) });
    filter.prepare (param.blockSize);
    const Signal32 block = toSignal (test::makeNoiseRows (2, param.blockSize, 1.0, 113));

    auto run = [&] (int samples)
    {
        for (int done = 0; done < samples; done += param.blockSize)
        {
            if (param.summed)
                filter.processSummed (block);
            else
                filter.process (block);
        }
    };
    // Warm up for two cycles of the largest partition, then count over two more.
    run (2 * 32768);
    const auto before = platform::getAlignedAllocationCount();
    run (2 * 32768);
    EXPECT_EQ (platform::getAlignedAllocationCount() - before, 0);
}

INSTANTIATE_TEST_SUITE_P (Blocks, FirFilterSteadyStateTest,
                          ::testing::Values (SteadyCase { 64, false, false }, SteadyCase { 100, true, false },
                                             SteadyCase { 512, true, false }, SteadyCase { 64, true, true },
                                             SteadyCase { 512, false, true }),
                          describeSteady);

TEST (FirFilterPrepare, BlocksOfAnySizeUpToThePreparedOneInAnyOrderAllocateNothing)
{
    // From the first block on, in both forms, with sudden changes between the smallest and the
    // largest blocks; responses loaded after prepare are served as well.
    constexpr int maximumBlock = 4096;
    for (const bool summed : { false, true })
    {
        SCOPED_TRACE (summed ? "summed" : "per channel");
        FirFilter filter;
        filter.setDenserPartitioning();
        filter.prepare (maximumBlock);
        filter.setImpulseResponses ({ toSignal (makeResponse (2, 20000, 121)), toSignal (makeResponse (2, 20000, 122)) });
        const Signal32 block = toSignal (test::makeNoiseRows (2, maximumBlock, 1.0, 123));
        std::vector<Signal32> blocks;
        for (const int size : makeBlockSizes (20 * maximumBlock, randomBlocks, 7))
            blocks.push_back (block.getRange (0, size));
        for (const int size : { 1, maximumBlock, 1, maximumBlock - 1, 2, maximumBlock })
            blocks.push_back (block.getRange (0, size));

        const test::AllocationGuard guard;
        for (const auto& input : blocks)
        {
            if (summed)
                filter.processSummed (input);
            else
                filter.process (input);
        }
        EXPECT_EQ (guard.getThreadAllocationCount(), 0);
    }
}

//==============================================================================
// Misuse.
TEST (FirFilterErrors, WithoutResponsesThereAreNoResults)
{
    FirFilter filter;
    EXPECT_TRUE (filter.process (Signal32 (2, 64, 1.0f)).empty());
    EXPECT_TRUE (filter.processFirst (Signal32 (2, 64, 1.0f)).isEmpty());
    EXPECT_TRUE (filter.processSummed (Signal32 (2, 64, 1.0f)).isEmpty());

    filter.setImpulseResponse (Signal32 (2, 300, 0.5f));
    filter.setImpulseResponses ({});
    EXPECT_TRUE (filter.process (Signal32 (2, 64, 1.0f)).empty());
}

TEST (FirFilterErrors, RejectsMismatchedResponsesAndInputs)
{
    FirFilter filter (Signal32 (2, 300, 0.5f));
    EXPECT_THROW (filter.setImpulseResponses ({ Signal32 (2, 300, 0.5f), Signal32 (2, 301, 0.5f) }), std::invalid_argument);
    EXPECT_THROW (filter.setImpulseResponses ({ Signal32 (2, 300, 0.5f), Signal32 (1, 300, 0.5f) }), std::invalid_argument);
    EXPECT_THROW (filter.process (Signal32 (1, 64, 1.0f)), std::invalid_argument);
    EXPECT_THROW (filter.processSummed (Signal32 (3, 64, 1.0f)), std::invalid_argument);

    // The rejected loads left the filter as it was.
    EXPECT_EQ (filter.getNumOutputs(), 1);
    EXPECT_EQ (filter.process (Signal32 (2, 64, 1.0f)).size(), 1u);
}

} // namespace
} // namespace kelm::audio
