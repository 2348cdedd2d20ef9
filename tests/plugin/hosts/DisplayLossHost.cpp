// kelm-display-loss-host: a host with a plug-in loaded on an X display that goes away, as when the
// user logs out of the desktop or a virtual display ends. Loads and prepares the plug-in and has
// it build its editor without a window, which connects the plug-in to the display (the host itself
// never connects, so that only the plug-in meets the broken connection); closes the editor again
// unless --keep-editor is given (the plug-in keeps its connection); renders a block, then creates
// READY_FILE; renders on, with the message loop run between blocks, until GONE_FILE exists
// (whoever started the display has ended it), and for a while after; then closes the editor if
// it was kept, and releases and unloads the plug-in.
//
//   kelm-display-loss-host MODULE READY_FILE GONE_FILE [--keep-editor]
//
// Prints "blocks after the display went away: N", "editor closed" and "released", and exits 0,
// when it got that far. A step that makes no progress for a minute (a call that waits forever on
// the broken connection) ends the process with Watchdog::deadlockExitCode, naming the step.

#include "tests/plugin/hosts/Watchdog.h"
#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/ToolMain.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace kelm::pluginhost;
using kelm::test::Watchdog;

constexpr int blockSize = 512;
// Turns of rendering and message loop: a safety net while the display is still there, and how
// long the host goes on once it is gone, for the plug-in's threads to meet the broken connection.
constexpr int maxTurnsBeforeLoss = 6000;
constexpr int turnsAfterLoss = 200;
constexpr double messageLoopSeconds = 0.01;
constexpr std::chrono::seconds stallLimit { 60 };

int run (const std::string& modulePath, const std::filesystem::path& readyFile, const std::filesystem::path& goneFile,
         bool keepEditor)
{
    Watchdog watchdog (stallLimit, [] { return std::string(); });

    {
        watchdog.setStep ("loading");
        PluginHost host (modulePath);
        host.prepare (48000.0, blockSize);

        watchdog.setStep ("building the editor");
        auto editor = host.buildHiddenEditor();
        if (! keepEditor)
        {
            watchdog.setStep ("closing the editor while the display is there");
            editor.reset();
        }

        const int numChannels = std::max ({ host.getNumInputChannels(), host.getNumOutputChannels(), 1 });
        std::vector<std::vector<float>> signal (static_cast<std::size_t> (numChannels), std::vector<float> (blockSize));
        std::vector<float*> channels;
        for (auto& channel : signal)
            channels.push_back (channel.data());

        const auto turn = [&] (const char* step)
        {
            watchdog.setStep (step);
            for (auto& channel : signal)
                std::fill (channel.begin(), channel.end(), 0.0f);
            signal[0][0] = 1.0f;
            host.processBlock (channels.data(), numChannels, blockSize);
            host.dispatchMessages (messageLoopSeconds);
        };

        turn ("rendering while the display is there");
        std::ofstream (readyFile) << "ready\n";

        int waited = 0;
        for (; waited < maxTurnsBeforeLoss && ! std::filesystem::exists (goneFile); ++waited)
            turn ("rendering while the display is there");
        if (waited == maxTurnsBeforeLoss)
            throw std::runtime_error ("the display was not taken away");

        for (int i = 0; i < turnsAfterLoss; ++i)
            turn ("rendering after the display went away");
        std::cout << "blocks after the display went away: " << turnsAfterLoss << std::endl;

        watchdog.setStep ("closing the editor after the display went away");
        editor.reset();
        std::cout << "editor closed" << std::endl;

        watchdog.setStep ("releasing");
        host.release();
        watchdog.setStep ("unloading");
    }

    std::cout << "released" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return runTool ("kelm-display-loss-host", "Usage: kelm-display-loss-host MODULE READY_FILE GONE_FILE [--keep-editor]",
                    [&]
                    {
                        const bool keepEditor = argc == 5 && std::string (argv[4]) == "--keep-editor";
                        if (argc != 4 && ! keepEditor)
                            throw UsageError ("give the module, the file to create once loaded and the file to wait for, and "
                                              "--keep-editor to keep the editor while the display goes away");
                        return run (argv[1], argv[2], argv[3], keepEditor);
                    });
}
