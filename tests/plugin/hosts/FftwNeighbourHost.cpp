// kelm-fftw-neighbour-host: a host process in which something else uses FFTW, as other plug-ins
// (and some hosts) do. One thread plans and destroys transforms through the process's shared
// libfftw3f without pause, while the main thread creates, prepares, renders and releases the
// given modules' plug-ins through JUCE's hosting, cycle after cycle. FFTW's planner is not
// thread-safe: a module that plans through the same library corrupts the heap.
//
//   kelm-fftw-neighbour-host CYCLES MODULE...
//
// Prints "<n> cycles, <m> neighbour plans" and exits 0 when every cycle ran.

#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/ToolMain.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace kelm::pluginhost;

constexpr int blockSize = 512;
constexpr int blocksPerCycle = 8;

/** Plans transforms of changing lengths through the process's FFTW until told to stop, as a
    neighbour in the host process would. */
class NeighbourPlanner
{
public:
    NeighbourPlanner() : thread ([this] { run(); }) {}

    ~NeighbourPlanner()
    {
        stopping = true;
        thread.join();
    }

    long getPlanCount() const { return planCount.load(); }

    /** Returns once the neighbour has made its first plan, so that every cycle meets it. */
    void waitUntilPlanning() const
    {
        while (planCount.load() == 0)
            std::this_thread::yield();
    }

private:
    void run()
    {
        constexpr std::array<int, 6> lengths { 64, 256, 1000, 1024, 4096, 6000 };
        auto* samples = fftwf_alloc_real (8192);
        auto* bins = fftwf_alloc_complex (4097);
        for (std::size_t i = 0; ! stopping; ++i)
        {
            const auto plan = fftwf_plan_dft_r2c_1d (lengths[i % lengths.size()], samples, bins, FFTW_ESTIMATE);
            fftwf_destroy_plan (plan);
            ++planCount;
        }
        fftwf_free (bins);
        fftwf_free (samples);
    }

    std::atomic<bool> stopping { false };
    std::atomic<long> planCount { 0 };
    std::thread thread; // last: starts once the members above exist
};

void runCycle (const std::string& modulePath)
{
    PluginHost host (modulePath);
    host.prepare (48000.0, blockSize);
    const int numChannels = std::max ({ host.getNumInputChannels(), host.getNumOutputChannels(), 1 });
    std::vector<std::vector<float>> signal (static_cast<std::size_t> (numChannels), std::vector<float> (blockSize));
    std::vector<float*> channels;
    for (auto& channel : signal)
        channels.push_back (channel.data());
    for (int block = 0; block < blocksPerCycle; ++block)
    {
        for (auto& channel : signal)
            for (std::size_t i = 0; i < channel.size(); ++i)
                channel[i] = i == 0 && block == 0 ? 1.0f : 0.0f;
        host.processBlock (channels.data(), numChannels, blockSize);
    }
    host.release();
}
} // namespace

int main (int argc, char** argv)
{
    return runTool ("kelm-fftw-neighbour-host", "Usage: kelm-fftw-neighbour-host CYCLES MODULE...",
                    [&]
                    {
                        if (argc < 3)
                            throw UsageError ("give the number of cycles and at least one module");
                        const int cycles = std::stoi (argv[1]);
                        const std::vector<std::string> modules (argv + 2, argv + argc);

                        NeighbourPlanner neighbour;
                        neighbour.waitUntilPlanning();
                        for (int cycle = 0; cycle < cycles; ++cycle)
                            for (const auto& module : modules)
                                runCycle (module);

                        std::cout << cycles << " cycles, " << neighbour.getPlanCount() << " neighbour plans\n";
                        return 0;
                    });
}
