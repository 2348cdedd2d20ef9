// The X display belongs to the host: the plug-in connects to one only when the host's process
// names it (DISPLAY) and something needs it (an editor), and a display that goes away while the
// plug-in is connected (the user logs out, a virtual display ends) leaves the host running.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/PrivateDisplay.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace kelm::test
{
namespace
{

using namespace std::chrono_literals;

const std::filesystem::path straceTool = "/usr/bin/strace";

std::string readFile (const std::filesystem::path& path)
{
    std::ifstream stream (path);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

/** A host's run under strace, with every connection its process attempted. */
struct TracedRun
{
    HostRun run;
    std::string connections; // strace's lines, one per attempt
};

/** Runs `command` (the executable first) under strace in the session. */
TracedRun traceConnections (const HostSession& session, const std::vector<std::string>& command)
{
    const auto trace = session.file ("connections");
    std::vector<std::string> arguments { "-f", "-qq", "-e", "trace=connect", "-o", trace.string() };
    arguments.insert (arguments.end(), command.begin(), command.end());

    auto run = session.run (arguments, straceTool);
    return { std::move (run), readFile (trace) };
}

/** Whether one of the traced connections to the local X server of DISPLAY (":N") was made
    (Xlib tries its abstract socket, then the file). */
bool connectedToDisplay (const std::string& connections, const std::string& display)
{
    const auto socket = "X11-unix/X" + display.substr (display.find (':') + 1) + "\"";
    std::istringstream lines (connections);

    for (std::string line; std::getline (lines, line);)
        if (line.find (socket) != std::string::npos && line.find ("= -1 ") == std::string::npos)
            return true;

    return false;
}

// The host has the plug-in build its editor (no window: the host itself never connects, and would
// die with its own connection), which connects the plug-in to the display; the display then ends
// while the host renders on. Xlib's default handlers would end the host's process when the
// plug-in's connection breaks.
class PluginDisplayTest : public PluginModuleTest
{
protected:
    void expectTheHostToOutliveTheDisplay (const std::vector<std::string>& hostOptions)
    {
        ASSERT_TRUE (std::filesystem::exists (straceTool)) << "the test traces the host with strace";
        PrivateDisplay display;
        const std::string displayName = std::getenv ("DISPLAY");
        const auto ready = session.file ("ready");
        const auto gone = session.file ("gone");

        // Ends the display once the host has the plug-in loaded, connected and rendering.
        std::atomic<bool> hostEnded { false };
        std::thread displayEnder (
            [&]
            {
                while (! hostEnded && ! std::filesystem::exists (ready))
                    std::this_thread::sleep_for (10ms);
                if (hostEnded)
                    return;
                display.stop();
                std::ofstream (gone) << "gone\n";
            });

        std::vector<std::string> command { KELM_DISPLAY_LOSS_HOST_PATH, module().path.string(), ready.string(), gone.string() };
        command.insert (command.end(), hostOptions.begin(), hostOptions.end());
        const auto [result, connections] = traceConnections (session, command);
        hostEnded = true;
        displayEnder.join();

        ASSERT_TRUE (connectedToDisplay (connections, displayName))
            << "the plug-in never connected to " << displayName << ", so it had no connection to lose\n"
            << connections << result.errors;
        EXPECT_TRUE (std::filesystem::exists (gone)) << result.output << result.errors;
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_THAT (result.output, ::testing::HasSubstr ("blocks after the display went away"));
        EXPECT_THAT (result.output, ::testing::HasSubstr ("editor closed"));
        EXPECT_THAT (result.output, ::testing::HasSubstr ("released"));
    }
};

// The editor was shown and closed: the plug-in keeps its connection until it is unloaded.
TEST_P (PluginDisplayTest, DisplayGoingAwayLeavesTheHostRendering)
{
    expectTheHostToOutliveTheDisplay ({});
}

// A render that does not show the plug-in (loaded, prepared, rendered, released) needs no
// display: every connection the host's process attempts is traced, and none may go to an X
// server (a local one's socket, or the TCP port of display 0).
class PluginRenderDisplayTest : public PluginModuleTest
{
protected:
    void expectARenderConnectsToNoXServer() const
    {
        ASSERT_TRUE (std::filesystem::exists (straceTool)) << "the test traces the host with strace";
        const auto [result, connections] = traceConnections (session, { hostToolPath().string(), module().path.string(), "--signal",
                                                                        "pluck", "--out", session.file ("out.wav").string() });

        ASSERT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_THAT (connections, ::testing::Not (::testing::HasSubstr ("X11-unix"))) << connections;
        EXPECT_THAT (connections, ::testing::Not (::testing::HasSubstr ("htons(6000)"))) << connections;
    }
};

// Without a desktop nobody gave the process a display: none is guessed.
TEST_P (PluginRenderDisplayTest, WithoutDisplayNothingConnectsToAnXServer)
{
    const ScopedEnvironmentVariable noDisplay ("DISPLAY", nullptr);
    expectARenderConnectsToNoXServer();
}

// A batch render on a machine with a desktop: the display is there, but nothing needs it, and a
// render that connected would live and die with that desktop.
TEST_P (PluginRenderDisplayTest, WithADisplayARenderConnectsToNoXServer)
{
    const PrivateDisplay display;
    expectARenderConnectsToNoXServer();
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginDisplayTest, ::testing::ValuesIn (bothModules()), moduleName);
INSTANTIATE_TEST_SUITE_P (Modules, PluginRenderDisplayTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
