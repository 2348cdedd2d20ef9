// A running plug-in prepared again at another rate without a release in between, as hosts built
// on JUCE's plug-in hosting do when their audio device changes, sounds as a fresh instance at the
// new rate does.

#include "tests/plugin/AudioComparison.h"
#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>

namespace kelm::test
{
namespace
{

constexpr int firstRate = 48000;
constexpr int firstBlock = 512;

/** The energy of each 20 ms, in dB. */
std::vector<double> envelopeOf20Ms (const AudioData& audio)
{
    return envelope (audio, audio.sampleRate / 50);
}

class PluginPrepareAgainTest : public PluginModuleTest
{
};

TEST_P (PluginPrepareAgainTest, ANewRateTakesEffectWithoutARelease)
{
    // Prepared at 48 kHz and played, then prepared again at the new rate: the VST2 client is told
    // the rate and block size while it runs, with no suspend and resume. The larger block makes
    // the client prepare a second time in the same host call. The settings are the defaults: a
    // program set after preparing reaches the engine through the update worker, in its own time,
    // which the fresh instance's first blocks would race. An impulse with 2 s to decay.
    struct Case
    {
        int rate;
        int block;
    };
    for (const auto [rate, block] : { Case { 96000, firstBlock }, Case { 192000, 4 * firstBlock } })
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz, blocks of " + std::to_string (block));
        const std::vector<std::string> impulse { "--signal", "impulse", "--length", "2", "--block", std::to_string (firstBlock) };

        auto freshArguments = impulse;
        freshArguments.insert (freshArguments.end(),
                               { "--rate", std::to_string (rate), "--prepared-block", std::to_string (block) });
        const auto fresh = render (freshArguments);

        auto againArguments = impulse;
        againArguments.insert (againArguments.end(), { "--rate", std::to_string (firstRate), "--prepare-again",
                                                       std::to_string (rate) + ":" + std::to_string (block) });
        const auto again = render (againArguments);

        ASSERT_EQ (again.sampleRate, rate);
        ASSERT_EQ (fresh.getNumFrames(), again.getNumFrames());
        const auto freshEnvelope = envelopeOf20Ms (fresh);
        ASSERT_GT (*std::max_element (freshEnvelope.begin(), freshEnvelope.end()), -60.0) << "no reverberation";
        EXPECT_LT (largestEnvelopeDifference (freshEnvelope, envelopeOf20Ms (again), 40.0), 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginPrepareAgainTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
