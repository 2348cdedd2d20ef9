// The tail the plug-in reports: hosts stop processing a plug-in whose input has been silent for
// longer than its tail, and end an export when the tail is over.

#include "tests/plugin/PluginTestSupport.h"

#include <cmath>
#include <string>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;

struct ProgramTail
{
    std::string program;
    double reverbTimeSeconds; // the program's "Reverb Time"
};

class PluginTailTest : public ::testing::Test
{
protected:
    HostSession session;
};

TEST_F (PluginTailTest, Vst3OutputIsExactSilenceOnceTheReportedTailHasPassed)
{
    // A burst after a lead-in: the program, set after prepare, is in force before the burst.
    const int leadIn = sampleRate / 2;
    const int burstEnd = leadIn + sampleRate / 100;
    writeWavFile (session.file ("burst.wav"), makeNoise (2, leadIn, burstEnd - leadIn, 0.5f, sampleRate));

    for (const auto& [program, reverbTimeSeconds] : { ProgramTail { "Plate", 1.7 }, ProgramTail { "Room", 0.8 },
                                                      ProgramTail { "Hall", 2.4 }, ProgramTail { "Lush hall", 2.7 } })
    {
        SCOPED_TRACE (program);
        const auto run = session.run ({ vst3Module().path.string(), "--set-text", "Program=" + program, "--info" });
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        const double tailSeconds = std::stod (parseInfo (run.output).at ("tail-seconds"));
        EXPECT_GT (tailSeconds, reverbTimeSeconds);
        ASSERT_LT (tailSeconds, 60.0);

        const auto output = session.file (program + ".wav");
        const auto rendered = session.run ({ vst3Module().path.string(), "--set-text", "Program=" + program, "--in",
                                             session.file ("burst.wav").string(), "--tail",
                                             std::to_string (tailSeconds + 0.5), "--out", output.string() });
        ASSERT_EQ (rendered.exitCode, 0) << rendered.errors;
        const auto audio = readWavFile (output);
        ASSERT_TRUE (isFinite (audio));

        // Silent from the tail's end on, and not much before: the figure is the reverb's.
        const int lastSound = lastNonZeroFrame (audio);
        EXPECT_LT (lastSound, burstEnd + tailSeconds * sampleRate);
        EXPECT_GT (lastSound, burstEnd + (tailSeconds - 0.1) * sampleRate);
    }
}

TEST_F (PluginTailTest, Vst3HostIsAskedToReadTheTailAgainWhenAProgramChangesIt)
{
    // VST3 has no restart flag of its own for the tail: hosts read it again with the latency.
    constexpr int latencyChanged = 1 << 3;
    const auto restartsAfter = [this] (const std::string& setting, const char* watchSeconds)
    {
        const auto run = session.run ({ vst3Module().path.string(), "--set-text", setting, "--vst3-restarts", watchSeconds });
        EXPECT_EQ (run.exitCode, 0) << run.errors;
        return parseInfo (run.output);
    };

    const auto programChange = restartsAfter ("Program=Room", "3");
    ASSERT_EQ (programChange.count ("vst3-restart"), 1u);
    EXPECT_NE (std::stoi (programChange.at ("vst3-restart")) & latencyChanged, 0);

    // Neither "Mix" nor the program the instance already plays changes the tail.
    EXPECT_EQ (restartsAfter ("Mix=40 %", "1").count ("vst3-restart"), 0u);
    EXPECT_EQ (restartsAfter ("Program=Hall", "1").count ("vst3-restart"), 0u);
}

} // namespace
} // namespace kelm::test
