// What a host sets before it resets the plug-in is what the render starts with, and the same
// render in another process gives the same audio, within -120 dB of its peak, however loaded the
// machine: the transforms' measured plans replace their estimates at a moment that depends on the
// load, which may change the result at the level of float rounding, and no more.

#include "tests/plugin/AudioComparison.h"
#include "tests/plugin/BusyCores.h"
#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;

class PluginRenderStartTest : public PluginModuleTest
{
protected:
    /** A stereo unit impulse after leadInFrames of silence, as a WAV file of the session. */
    std::string writeImpulse (const std::string& name, int leadInFrames, int numFrames) const
    {
        AudioData impulse;
        impulse.sampleRate = sampleRate;
        impulse.channels.assign (2, std::vector<float> (static_cast<std::size_t> (numFrames), 0.0f));
        for (auto& channel : impulse.channels)
            channel[static_cast<std::size_t> (leadInFrames)] = 1.0f;
        const auto path = session.file (name);
        writeWavFile (path, impulse);
        return path.string();
    }
};

TEST_P (PluginRenderStartTest, AProgramSetBeforeTheResetSoundsFromTheFirstSampleOffline)
{
    // The host sets the program and "Mix", resets the plug-in (as pedalboard does before each
    // render) and plays an impulse at once, offline (in real time the program is heard once the
    // update worker has built it: PluginSettingsLandTest); the same settings with the impulse half a second
    // later, when any change would long have landed, give the reference. The early reflections
    // carry the first 0.1 s of the response, whatever the tail's noise does.
    const int delay = sampleRate / 2;
    const int window = sampleRate / 10;
    const auto atOnce = writeImpulse ("at-once.wav", 0, window);
    const auto later = writeImpulse ("later.wav", delay, delay + window);

    for (const auto& program : programNames)
    {
        SCOPED_TRACE (program);
        const std::vector<std::string> settings { "--offline", "--set-text", "Program=" + program, "--set", "Mix=0.6", "--reset" };
        auto immediateArguments = settings;
        immediateArguments.insert (immediateArguments.end(), { "--in", atOnce });
        auto laterArguments = settings;
        laterArguments.insert (laterArguments.end(), { "--in", later });
        const auto immediate = render (immediateArguments);
        const auto reference = render (laterArguments);
        ASSERT_EQ (immediate.getNumChannels(), 2);
        ASSERT_EQ (reference.getNumFrames(), delay + window);

        float peak = 0.0f;
        float largestDifference = 0.0f;
        int worstFrame = 0;
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < window; ++frame)
            {
                const float expected = reference.channels[channel][static_cast<std::size_t> (delay + frame)];
                const float difference = std::abs (immediate.channels[channel][static_cast<std::size_t> (frame)] - expected);
                peak = std::max (peak, std::abs (expected));
                if (difference > largestDifference)
                {
                    largestDifference = difference;
                    worstFrame = frame;
                }
            }
        ASSERT_GT (peak, 0.01f);
        EXPECT_LE (largestDifference, 1.0e-5f * peak) << "at frame " << worstFrame;
    }
}

TEST_P (PluginRenderStartTest, TheSameRenderInTwoProcessesIsTheSameEvenUnderLoad)
{
    // Music long enough for the tail's noise to carry most of the output; the second process
    // renders while every core is busy. Offline, as a bounce: in real time the block at which
    // the update worker's rebuild lands depends on the machine.
    writeWavFile (session.file ("music.wav"), makeNoise (2, sampleRate / 10, sampleRate / 2, 0.5f, sampleRate));
    const std::vector<std::string> arguments {
        "--offline", "--set-text", "Program=Lush hall", "--set", "Mix=0.5", "--reset", "--in", session.file ("music.wav").string(), "--tail",
        "0.6"
    };

    const auto first = render (arguments);
    AudioData second;
    {
        const BusyCores busy;
        second = render (arguments);
    }
    ASSERT_EQ (first.getNumChannels(), 2);
    ASSERT_EQ (second.getNumFrames(), first.getNumFrames());
    EXPECT_GT (energyDecibels (first, sampleRate, sampleRate + sampleRate / 5), -60.0) << "no reverberation";
    EXPECT_LE (largestDifferenceBelowPeak (first, second), -120.0);
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginRenderStartTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
