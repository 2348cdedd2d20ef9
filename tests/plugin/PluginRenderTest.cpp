// Audio through the built modules.

#include "tests/plugin/PluginTestSupport.h"

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;

class PluginRenderTest : public PluginModuleTest
{
};

TEST_P (PluginRenderTest, AnImpulseLeavesATailThatEndsInExactSilence)
{
    // "Room" reverberates for 0.8 s and its low shelf 117 % as long; the engine's silence gate
    // closes after four times the slowest band's decay, plus a second, of silent input (4.75 s).
    const auto output = render ({ "--set-text", "Program=Room", "--signal", "impulse", "--length", "0.1", "--tail", "5", "--rate",
                                  std::to_string (sampleRate) });
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumFrames(), 51 * sampleRate / 10);
    ASSERT_TRUE (isFinite (output));

    const auto seconds = [] (double time) { return static_cast<int> (time * sampleRate); };
    const double early = energyDecibels (output, seconds (0.1), seconds (0.3));
    const double later = energyDecibels (output, seconds (0.5), seconds (0.8));
    const double late = energyDecibels (output, seconds (1.0), seconds (1.5));
    EXPECT_GT (early, -80.0) << "no reverberation";
    EXPECT_LT (later, early - 20.0);
    EXPECT_LT (late, later - 20.0);

    const int lastSound = lastNonZeroFrame (output);
    EXPECT_GT (lastSound, seconds (1.5));
    EXPECT_LT (lastSound, seconds (4.9)) << "the silence gate never closed";
}

TEST_P (PluginRenderTest, MixZeroReturnsTheInputUnchanged)
{
    // The engine takes up parameter changes at block boundaries, at most once per 0.1 s of audio
    // and not while an early-reflection rebuild waits; a quarter of a second covers the change
    // made right after preparation.
    const int settled = sampleRate / 4;

    for (const int channels : { 2, 1 })
        for (const auto& program : programNames)
        {
            const auto input = makeNoise (channels, 0, sampleRate / 2, 0.9f, sampleRate);
            writeWavFile (session.file ("noise.wav"), input);
            const auto layout = std::to_string (channels) + ":" + std::to_string (channels);

            const auto output = render ({ "--layout", layout, "--set-text", "Program=" + program, "--set", "Mix=0", "--in",
                                          session.file ("noise.wav").string() });
            ASSERT_EQ (output.getNumChannels(), channels);
            ASSERT_EQ (output.getNumFrames(), input.getNumFrames());
            EXPECT_TRUE (isFinite (output));

            int differing = 0;
            for (int channel = 0; channel < channels; ++channel)
                for (int frame = settled; frame < input.getNumFrames(); ++frame)
                    differing += output.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)]
                                 != input.channels[static_cast<std::size_t> (channel)][static_cast<std::size_t> (frame)];
            EXPECT_EQ (differing, 0) << program << ", " << layout;
        }
}

TEST_P (PluginRenderTest, FullMixIsReverberationOnly)
{
    // At 100 % the dry signal is muted: a burst after a lead-in of silence comes back as
    // reverberation, far below the burst itself while it plays.
    const auto input = makeNoise (2, sampleRate / 2, sampleRate / 50, 0.5f, sampleRate);
    writeWavFile (session.file ("burst.wav"), input);

    const auto wet = render ({ "--set-text", "Program=Room", "--in", session.file ("burst.wav").string(), "--tail", "0.5" });
    const auto dry = render (
        { "--set-text", "Program=Room", "--set", "Mix=0", "--in", session.file ("burst.wav").string(), "--tail", "0.5" });

    const int onset = sampleRate / 2;
    const int burstEnd = onset + sampleRate / 50;
    EXPECT_EQ (lastNonZeroFrame (dry), burstEnd - 1);
    EXPECT_GT (lastNonZeroFrame (wet), burstEnd + sampleRate / 10);
    EXPECT_LT (energyDecibels (wet, onset, burstEnd), energyDecibels (dry, onset, burstEnd) - 6.0);
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginRenderTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
