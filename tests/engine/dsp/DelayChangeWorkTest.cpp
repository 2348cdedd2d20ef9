#include "engine/dsp/Delay.h"

#include "framework/signal/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace kelm::audio
{
namespace
{

/** The line's output as it was when a change was worked out whole in the block where it lands:
    a plain queue per channel, rewritten at each change with the same arithmetic, in the same
    order, as the line's crossfades. The line must match it bit for bit at any block size. */
class EagerDelayReference
{
public:
    void setDelay (int samples) { delay = std::max (samples, 0); }

    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input)
    {
        if (input.size() != queues.size())
            queues.assign (input.size(), {});
        for (auto& queue : queues)
            change (queue);

        std::vector<std::vector<float>> output;
        for (std::size_t c = 0; c < queues.size(); ++c)
        {
            auto& queue = queues[c];
            queue.insert (queue.end(), input[c].begin(), input[c].end());
            const auto length = static_cast<std::ptrdiff_t> (input[c].size());
            output.emplace_back (queue.begin(), queue.begin() + length);
            queue.erase (queue.begin(), queue.begin() + length);
        }
        return output;
    }

private:
    void change (std::vector<float>& queue) const
    {
        const int old = static_cast<int> (queue.size());
        if (delay == old)
            return;
        const int fadeLength = std::min (delay, old);
        std::vector<float> fadeOut (static_cast<std::size_t> (std::max (fadeLength, 1)));
        std::vector<float> fadeIn (fadeOut.size());
        fillRaisedCosineFade (fadeOut.data(), fadeLength, 1.0f, 0.0f);
        fillRaisedCosineFade (fadeIn.data(), fadeLength, 0.0f, 1.0f);

        std::vector<float> next (static_cast<std::size_t> (delay));
        if (delay < old)
        {
            // The old position (the front) fades into the new one (the last delay samples).
            const int dropped = old - delay;
            for (int n = 0; n < delay; ++n)
                next[n] = queue[n] * fadeOut[n] + queue[dropped + n] * fadeIn[n];
        }
        else
        {
            // The queue fades out in place and in again shift samples later.
            const int shift = delay - old;
            for (int p = 0; p < delay; ++p)
            {
                float value = 0.0f;
                if (p < old)
                    value += queue[p] * fadeOut[p];
                if (p >= shift && p - shift < old)
                    value += queue[p - shift] * fadeIn[p - shift];
                next[p] = value;
            }
        }
        queue = std::move (next);
    }

    std::vector<std::vector<float>> queues;
    int delay = 0;
};

float noiseAt (int channel, int t)
{
    // A fixed pseudo-random signal in [-1, 1), different in each channel.
    auto x = static_cast<std::uint32_t> (t) * 2654435761u + static_cast<std::uint32_t> (channel) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float> (x % 20000u) / 10000.0f - 1.0f;
}

constexpr int numChannels = 2;
constexpr int longestDelay = 6000;

// Delays set at sample times (at the first block that starts there or later): shorter and longer
// by little and by much, to and from 0, lengthening beyond twice the queue, fades across the
// tone's re-anchoring, and changes that land while the last one's crossfade is still going.
const std::map<int, int> changes { { 0, 1000 },   { 3000, 997 },   { 5000, 3100 },  { 6000, 2900 }, { 6500, 6000 },
                                   { 7000, 1 },   { 7400, 0 },     { 7500, 2 },     { 7600, 700 },  { 9000, 5999 },
                                   { 12000, 40 }, { 13000, 4500 }, { 13200, 4400 }, { 13300, 4800 } };
constexpr int totalSamples = 20000;

class DelayBlockSizeTest : public ::testing::TestWithParam<int>
{
};

TEST_P (DelayBlockSizeTest, ChangesComeOutBitForBitAsWhenWorkedOutWhole)
{
    const int blockSize = GetParam();
    for (const bool prepared : { true, false })
    {
        Delay<float> line;
        if (prepared)
            line.prepare (numChannels, longestDelay, blockSize);
        EagerDelayReference reference;
        auto next = changes.begin();
        Signal32 output;
        for (int start = 0; start < totalSamples; start += blockSize)
        {
            for (; next != changes.end() && next->first <= start; ++next)
            {
                line.setDelay (next->second);
                reference.setDelay (next->second);
            }
            const int length = std::min (blockSize, totalSamples - start);
            Signal32 block (numChannels, length);
            std::vector<std::vector<float>> rows (numChannels, std::vector<float> (static_cast<std::size_t> (length)));
            for (int c = 0; c < numChannels; ++c)
                for (int n = 0; n < length; ++n)
                    block.getWritePointer (c)[n] = rows[c][n] = noiseAt (c, start + n);

            line.process (block, output);
            const auto expected = reference.process (rows);
            for (int c = 0; c < numChannels; ++c)
                for (int n = 0; n < length; ++n)
                    ASSERT_EQ (output.getReadPointer (c)[n], expected[c][n])
                        << (prepared ? "prepared" : "unprepared") << " channel " << c << " sample " << start + n;
        }
    }
}

TEST_P (DelayBlockSizeTest, AChangeWorksOutOnlyAFewBlocksWorthOfCrossfadeInAnyBlock)
{
    // A long delay changed in one block used to be rewritten whole in that block; the work is now
    // spread over the blocks that output the crossfade, a bounded amount each.
    const int blockSize = GetParam();
    constexpr int maximumPerBlockSample = 8;
    Delay<float> line;
    line.prepare (numChannels, longestDelay, blockSize);
    Signal32 input (numChannels, blockSize, 0.25f);
    Signal32 output;
    std::int64_t worst = 0;
    std::int64_t previous = 0;
    int block = 0;
    for (const int delay : { 5000, 5999, 2000, 1999, 4000, 600, 5900 })
    {
        line.setDelay (delay);
        for (const int end = block + (12000 / blockSize); block < end; ++block)
        {
            line.process (input, output);
            worst = std::max (worst, line.countCrossfadedSamples() - previous);
            previous = line.countCrossfadedSamples();
        }
    }
    EXPECT_GT (previous, 0);
    EXPECT_LE (worst, static_cast<std::int64_t> (maximumPerBlockSample) * blockSize * numChannels);
}

INSTANTIATE_TEST_SUITE_P (OddAndEvenBlocks, DelayBlockSizeTest, ::testing::Values (1, 2, 7, 64, 255, 1000));

} // namespace
} // namespace kelm::audio
