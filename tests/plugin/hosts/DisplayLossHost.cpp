// kelm-display-loss-host: a host with a plug-in loaded (its editor never opened) on an X display
// that goes away, as when the user logs out of the desktop or a virtual display ends. Loads and
// prepares the plug-in and renders a block, then creates READY_FILE; renders on, with the message
// loop run between blocks, until GONE_FILE exists (whoever started the display has ended it), and
// for a while after; then releases the plug-in.
//
//   kelm-display-loss-host MODULE READY_FILE GONE_FILE
//
// Prints "blocks after the display went away: N" and "released", and exits 0, when it got that
// far.

#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/ToolMain.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace kelm::pluginhost;

constexpr int blockSize = 512;
// Turns of rendering and message loop: a safety net while the display is still there, and how
// long the host goes on once it is gone, for the plug-in's threads to meet the broken connection.
constexpr int maxTurnsBeforeLoss = 6000;
constexpr int turnsAfterLoss = 200;
constexpr double messageLoopSeconds = 0.01;

int run (const std::string& modulePath, const std::filesystem::path& readyFile, const std::filesystem::path& goneFile)
{
    {
        PluginHost host (modulePath);
        host.prepare (48000.0, blockSize);

        const int numChannels = std::max ({ host.getNumInputChannels(), host.getNumOutputChannels(), 1 });
        std::vector<std::vector<float>> signal (static_cast<std::size_t> (numChannels), std::vector<float> (blockSize));
        std::vector<float*> channels;
        for (auto& channel : signal)
            channels.push_back (channel.data());

        const auto turn = [&]
        {
            for (auto& channel : signal)
                std::fill (channel.begin(), channel.end(), 0.0f);
            signal[0][0] = 1.0f;
            host.processBlock (channels.data(), numChannels, blockSize);
            host.dispatchMessages (messageLoopSeconds);
        };

        turn();
        std::ofstream (readyFile) << "ready\n";

        int waited = 0;
        for (; waited < maxTurnsBeforeLoss && ! std::filesystem::exists (goneFile); ++waited)
            turn();
        if (waited == maxTurnsBeforeLoss)
            throw std::runtime_error ("the display was not taken away");

        for (int i = 0; i < turnsAfterLoss; ++i)
            turn();
        std::cout << "blocks after the display went away: " << turnsAfterLoss << std::endl;

        host.release();
    }

    std::cout << "released" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return runTool ("kelm-display-loss-host", "Usage: kelm-display-loss-host MODULE READY_FILE GONE_FILE",
                    [&]
                    {
                        if (argc != 4)
                            throw UsageError ("give the module, the file to create once loaded and the file to wait for");
                        return run (argv[1], argv[2], argv[3]);
                    });
}
