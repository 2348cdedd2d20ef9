// The X display belongs to the host: the plug-in connects to one only when the host's process
// names it (DISPLAY), and a display that goes away while the plug-in is loaded (the user logs out,
// a virtual display ends) leaves the host running.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/PrivateDisplay.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

class PluginDisplayTest : public PluginModuleTest
{
};

TEST_P (PluginDisplayTest, DisplayGoingAwayLeavesTheHostRendering)
{
    PrivateDisplay display;
    const auto ready = session.file ("ready");
    const auto gone = session.file ("gone");

    // Ends the display once the host has the plug-in loaded and rendering.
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

    const auto result = run ({ ready.string(), gone.string() }, KELM_DISPLAY_LOSS_HOST_PATH);
    hostEnded = true;
    displayEnder.join();

    EXPECT_TRUE (std::filesystem::exists (gone)) << result.output << result.errors;
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_THAT (result.output, ::testing::HasSubstr ("blocks after the display went away"));
    EXPECT_THAT (result.output, ::testing::HasSubstr ("released"));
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
        const auto trace = session.file ("connections");
        const auto result = session.run ({ "-f", "-qq", "-e", "trace=connect", "-o", trace.string(), hostToolPath().string(),
                                           module().path.string(), "--signal", "pluck", "--out", session.file ("out.wav").string() },
                                         straceTool);

        ASSERT_EQ (result.exitCode, 0) << result.errors;
        const auto connections = readFile (trace);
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
