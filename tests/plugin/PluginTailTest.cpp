// The tail the plug-in reports: hosts stop processing a plug-in whose input has been silent for
// longer than its tail, and end an export when the tail is over.

#include "tests/plugin/PluginTestSupport.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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
                                             session.file ("burst.wav").string(), "--tail", std::to_string (tailSeconds + 0.5),
                                             "--out", output.string() });
        ASSERT_EQ (rendered.exitCode, 0) << rendered.errors;
        const auto audio = readWavFile (output);
        ASSERT_TRUE (isFinite (audio));

        // Silent from the tail's end on, and not much before: the figure is the reverb's.
        const int lastSound = lastNonZeroFrame (audio);
        EXPECT_LT (lastSound, burstEnd + tailSeconds * sampleRate);
        EXPECT_GT (lastSound, burstEnd + (tailSeconds - 0.1) * sampleRate);
    }
}

TEST_F (PluginTailTest, Vst3ProgramChangeWhileRenderingAsksNoRestartAndTheNewTailIsReadLater)
{
    // A VST3 host deactivates and re-activates a plug-in that asks for a restart for its
    // latency, I/O or component, which cuts the ringing reverb off: automating "Program" must
    // not ask for one. Hosts read the tail when they need it, and then get the new program's.
    constexpr int reloadComponent = 1 << 0, ioChanged = 1 << 1, latencyChanged = 1 << 3;
    const auto reportedTail = [this] (const std::vector<std::string>& arguments)
    {
        auto command = arguments;
        command.insert (command.begin(), vst3Module().path.string());
        const auto run = session.run (command);
        EXPECT_EQ (run.exitCode, 0) << run.errors;
        return std::stod (parseInfo (run.output).at ("tail-seconds"));
    };
    const double startTail = reportedTail ({ "--info" });
    const double roomTail = reportedTail ({ "--set-text", "Program=Room", "--info" });
    ASSERT_NE (roomTail, startTail);

    // The change comes while the burst still rings. A request, which the plug-in would send from
    // its message thread within a few of its timer turns, is watched for a second after that.
    const auto run = session.run ({ vst3Module().path.string(), "--signal", "burst", "--length", "0.5", "--set-at", "0.25",
                                    "Program=Room", "--vst3-restarts", "1", "--info-at-end" });
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    std::istringstream lines (run.output);
    const std::string restartKey = "vst3-restart: ";
    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind (restartKey, 0) == 0)
        {
            EXPECT_EQ (std::stoi (line.substr (restartKey.size())) & (reloadComponent | ioChanged | latencyChanged), 0) << line;
        }
    }

    EXPECT_EQ (std::stod (parseInfo (run.output).at ("tail-seconds")), roomTail);
}

} // namespace
} // namespace kelm::test
