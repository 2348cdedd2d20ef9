// Hosts that send blocks longer than the size they announced at prepare: some do at offline
// bounce, some after changing their buffer size without preparing again.

#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;

struct LongBlockCase
{
    int preparedBlock; // announced at prepare
    int block;         // sent
};

void PrintTo (const LongBlockCase& blocks, std::ostream* stream)
{
    *stream << blocks.block << " after " << blocks.preparedBlock;
}

// Every fresh instance draws the same noise, so that two renders differ only where their
// blocks do.
class PluginLongBlockTest : public PluginModuleTest
{
};

TEST_P (PluginLongBlockTest, RenderAsThoughTheHostHadSplitThem)
{
    // A burst after a lead-in, and its reverberation: the program the instance starts with, so
    // that no parameter changes after prepare (the engine takes those up at block boundaries).
    writeWavFile (session.file ("burst.wav"), makeNoise (2, sampleRate / 10, sampleRate / 5, 0.5f, sampleRate));
    const std::vector<std::string> playBurst { "--in", session.file ("burst.wav").string(), "--tail", "0.5" };

    for (const auto blocks : { LongBlockCase { 512, 513 }, LongBlockCase { 512, 600 }, LongBlockCase { 512, 1024 },
                               LongBlockCase { 512, 4096 }, LongBlockCase { 64, 128 } })
    {
        SCOPED_TRACE (testing::PrintToString (blocks));
        auto splitArguments = playBurst;
        splitArguments.insert (splitArguments.end(), { "--block", std::to_string (blocks.preparedBlock) });
        auto longArguments = playBurst;
        longArguments.insert (longArguments.end(), { "--prepared-block", std::to_string (blocks.preparedBlock), "--block",
                                                     std::to_string (blocks.block) });

        const auto split = render (splitArguments);
        const auto longBlocks = render (longArguments);

        ASSERT_EQ (longBlocks.getNumChannels(), 2);
        ASSERT_EQ (longBlocks.getNumFrames(), split.getNumFrames());
        ASSERT_TRUE (isFinite (longBlocks));
        EXPECT_GT (energyDecibels (split, sampleRate / 3, sampleRate / 2), -60.0) << "no reverberation";

        float largestDifference = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < split.getNumFrames(); ++frame)
                largestDifference = std::max (
                    largestDifference,
                    std::abs (longBlocks.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)]
                              - split.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)]));
        // Transforms of other sizes round differently; anything else differs by far more.
        EXPECT_LT (largestDifference, 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginLongBlockTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
