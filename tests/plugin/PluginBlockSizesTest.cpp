// The built modules under a host that changes the block size from call to call.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/HostBlockSizes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;
constexpr int maximumBlockSize = 2048;

class PluginBlockSizesTest : public PluginModuleTest
{
protected:
    /** The default program's rendering of a noise burst (after a short lead-in) and its tail, in
        blocks of the sizes listed in blockSizesFile, or of maximumBlockSize alone. */
    AudioData renderBurst (const std::string& blockSizesFile = {}) const
    {
        std::vector<std::string> arguments { "--block", std::to_string (maximumBlockSize),
                                             "--in",    session.file ("burst.wav").string(),
                                             "--tail",  "1.5" };
        if (! blockSizesFile.empty())
        {
            arguments.push_back ("--block-sizes");
            arguments.push_back (blockSizesFile);
        }
        return render (arguments);
    }
};

TEST_P (PluginBlockSizesTest, BlocksOfEverySizeRenderWhatOneFixedSizeRenders)
{
    // The early reflections, their share of the tail's onset and the Dispersion all-pass come
    // out the same to float rounding whatever the block sizes. The rest of the tail is shaped
    // noise drawn from a fresh seed in every instance: there the level must match, window by
    // window.
    const int leadIn = sampleRate / 5;
    writeWavFile (session.file ("burst.wav"), makeNoise (2, leadIn, sampleRate / 100, 0.5f, sampleRate));
    {
        std::ofstream sizes (session.file ("sizes.txt"));
        HostBlockSizes draw (maximumBlockSize, 29u);
        for (int block = 0; block < 4000; ++block)
            sizes << draw.next() << '\n';
    }

    const auto fixed = renderBurst();
    const auto varying = renderBurst (session.file ("sizes.txt").string());
    ASSERT_EQ (varying.getNumChannels(), fixed.getNumChannels());
    ASSERT_EQ (varying.getNumFrames(), fixed.getNumFrames());
    ASSERT_TRUE (isFinite (varying));

    // Before the tail's own noise sets in, two hops (100 ms) after the burst, the renderings
    // agree.
    const int tailStart = leadIn + sampleRate / 10;
    const int agreedEnd = tailStart - sampleRate / 200;
    float peak = 0.0f;
    float largestDifference = 0.0f;
    for (int channel = 0; channel < fixed.getNumChannels(); ++channel)
        for (int frame = 0; frame < agreedEnd; ++frame)
        {
            const float reference = fixed.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)];
            const float other = varying.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)];
            peak = std::max (peak, std::abs (reference));
            largestDifference = std::max (largestDifference, std::abs (other - reference));
        }
    ASSERT_GT (peak, 0.01f) << "no reverberation";
    EXPECT_LE (largestDifference, 1.0e-5f * peak);

    // From the tail on, the same level in every 100 ms while it is well above silence.
    const int window = sampleRate / 10;
    for (int start = tailStart; start + window <= fixed.getNumFrames(); start += window)
    {
        const double level = energyDecibels (fixed, start, start + window);
        if (level < -60.0)
            break;
        EXPECT_NEAR (energyDecibels (varying, start, start + window), level, 1.5) << "from frame " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginBlockSizesTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
