// An offline render repeats: the same input, settings and automation give the same output, within
// -120 dB of its peak, whatever the machine's load, the timing of the plug-in's worker and the
// number of times the host prepared the plug-in. A program switch every 97 ms (Plate among them)
// and moving "Mix" keep the worker rebuilding throughout.

#include "tests/plugin/AudioComparison.h"
#include "tests/plugin/BusyCores.h"
#include "tests/plugin/PluginTestSupport.h"

#include "tests/support/TestNoise.h"

#include <cmath>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;
constexpr double boundDecibels = -120.0;

/** A drum-like pattern: a decaying noise hit every 125 ms, accented on the beat, the same on every
    run. */
AudioData makeDrumPattern (double seconds)
{
    TestNoise noise (20260317u);
    AudioData audio;
    audio.sampleRate = sampleRate;
    const auto frames = static_cast<std::size_t> (seconds * sampleRate);
    audio.channels.assign (2, std::vector<float> (frames, 0.0f));
    const std::size_t spacing = sampleRate / 8;
    for (std::size_t hit = 0; hit * spacing < frames; ++hit)
    {
        const float accent = hit % 4 == 0 ? 0.6f : (hit % 2 == 0 ? 0.35f : 0.15f);
        for (std::size_t n = 0; n < sampleRate / 10 && hit * spacing + n < frames; ++n)
        {
            const auto decay = static_cast<float> (std::exp (-static_cast<double> (n) / (0.015 * sampleRate)));
            for (auto& channel : audio.channels)
                channel[hit * spacing + n] = accent * decay * noise.uniform (1.0f);
        }
    }
    return audio;
}

/** Automation over `seconds`: a program switch every 97 ms through all four programs, and "Mix"
    moved every 131 ms. It starts and ends at the defaults (Hall, 100 %), so that a rendering that
    follows another in the same process starts from the same values. */
std::vector<std::string> makeAutomation (double seconds)
{
    const std::vector<std::string> programs { "0.6666667", "0", "1", "0.3333333" }; // Hall, Plate, Lush hall, Room
    const std::vector<std::string> mixes { "1", "0.3", "0.7", "0.5", "0.15", "0.9" };
    const double end = seconds - 0.1;
    std::vector<std::string> arguments;
    const auto add = [&arguments] (double time, const std::string& setting) {
        arguments.insert (arguments.end(), { "--set-at", std::to_string (time), setting });
    };
    for (int switchCount = 0; switchCount * 0.097 < end; ++switchCount)
        add (switchCount * 0.097, "Program=" + programs[static_cast<std::size_t> (switchCount) % programs.size()]);
    for (int moveCount = 0; moveCount * 0.131 < end; ++moveCount)
        add (moveCount * 0.131, "Mix=" + mixes[static_cast<std::size_t> (moveCount) % mixes.size()]);
    add (end, "Program=" + programs.front());
    add (end, "Mix=" + mixes.front());
    return arguments;
}

class PluginOfflineRepeatTest : public PluginModuleTest
{
protected:
    /** The host's arguments for an offline rendering of `seconds` of the pattern with the
        automation, in blocks of 512, before the --out files. */
    std::vector<std::string> renderArguments (double seconds) const
    {
        const auto input = session.file ("drums-" + std::to_string (seconds) + ".wav");
        writeWavFile (input, makeDrumPattern (seconds));
        std::vector<std::string> arguments { "--offline", "--block", "512", "--in", input.string() };
        const auto automation = makeAutomation (seconds);
        arguments.insert (arguments.end(), automation.begin(), automation.end());
        return arguments;
    }

    /** Runs the host with these arguments and one --out per name; reads the renderings. */
    std::vector<AudioData> renderInto (std::vector<std::string> arguments, const std::vector<std::string>& names) const
    {
        for (const auto& name : names)
            arguments.insert (arguments.end(), { "--out", session.file (name).string() });
        const auto result = runOk (arguments);
        std::vector<AudioData> renderings;
        if (result.exitCode == 0)
            for (const auto& name : names)
                renderings.push_back (readWavFile (session.file (name)));
        return renderings;
    }
};

/** Two renderings agree within the bound; the message says by how much and from when they do not. */
void expectTheSame (const AudioData& reference, const AudioData& other)
{
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_EQ (other.getNumFrames(), reference.getNumFrames());
    ASSERT_GT (energyDecibels (reference, 0, reference.getNumFrames()), -50.0) << "silence";
    const auto apart = firstFrameApart (reference, other, boundDecibels);
    EXPECT_LE (largestDifferenceBelowPeak (reference, other), boundDecibels)
        << "apart from " << static_cast<double> (apart) / reference.sampleRate << " s on";
}

TEST_P (PluginOfflineRepeatTest, ARenderRepeatsInOneProcessAndInAnotherUnderLoad)
{
    const auto arguments = renderArguments (20.0);
    const auto inOneProcess = renderInto (arguments, { "first.wav", "again.wav" });
    ASSERT_EQ (inOneProcess.size(), 2u);

    std::vector<AudioData> underLoad;
    {
        const BusyCores busy;
        underLoad = renderInto (arguments, { "loaded.wav" });
    }
    ASSERT_EQ (underLoad.size(), 1u);

    {
        SCOPED_TRACE ("again in the same process");
        expectTheSame (inOneProcess[0], inOneProcess[1]);
    }
    {
        SCOPED_TRACE ("in another process, every core busy");
        expectTheSame (inOneProcess[0], underLoad[0]);
    }
}

TEST_P (PluginOfflineRepeatTest, AnExtraPrepareLeavesTheRenderAlone)
{
    // The host prepares at another block size and releases the plug-in, then prepares it at the
    // rendering's, as when its buffer size changes and changes back before a bounce.
    const auto arguments = renderArguments (4.0);
    auto afterAnotherPrepare = arguments;
    afterAnotherPrepare.insert (afterAnotherPrepare.end(), { "--prepare-before", std::to_string (sampleRate) + ":2048" });

    const auto plain = renderInto (arguments, { "plain.wav" });
    const auto prepared = renderInto (afterAnotherPrepare, { "prepared-before.wav" });
    ASSERT_EQ (plain.size(), 1u);
    ASSERT_EQ (prepared.size(), 1u);
    expectTheSame (plain[0], prepared[0]);
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginOfflineRepeatTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
