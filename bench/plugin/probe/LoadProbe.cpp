// kelm-load-probe MODULE RATE BLOCK: what a host goes through when it opens a project with the
// plug-in, in a fresh process: loads the module and creates the plug-in, prepares it, and
// renders its first block of noise. Prints the three wall-clock times in seconds, then the
// calling thread's CPU seconds for the same three steps, on one line ("create prepare
// first_block create_cpu prepare_cpu first_block_cpu"); exit status 2 with a message on failure.
// The CPU times hold on a busy machine, where the wall-clock times also count waiting for a core.
#include "bench/support/BlockStatistics.h"
#include "tools/plugin-host/PluginHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: kelm-load-probe MODULE RATE BLOCK\n");
        return 1;
    }
    try
    {
        using Clock = std::chrono::steady_clock;
        const double sampleRate = std::atof (argv[2]);
        const int blockSize = std::atoi (argv[3]);
        std::vector<std::vector<float>> buffers (2, std::vector<float> (static_cast<std::size_t> (blockSize)));
        for (auto& buffer : buffers)
            for (std::size_t n = 0; n < buffer.size(); ++n)
                buffer[n] = (n * 7919 % 64) / 256.0f - 0.125f;
        std::vector<float*> channels { buffers[0].data(), buffers[1].data() };

        const auto start = Clock::now();
        const double startCpu = kelm::bench::threadCpuSeconds();
        kelm::pluginhost::PluginHost host (argv[1]);
        host.setChannelLayout (2, 2);
        const auto created = Clock::now();
        const double createdCpu = kelm::bench::threadCpuSeconds();
        host.prepare (sampleRate, blockSize);
        const auto prepared = Clock::now();
        const double preparedCpu = kelm::bench::threadCpuSeconds();
        host.processBlock (channels.data(), 2, blockSize);
        const auto rendered = Clock::now();
        const double renderedCpu = kelm::bench::threadCpuSeconds();

        const auto seconds = [] (Clock::duration duration) { return std::chrono::duration<double> (duration).count(); };
        std::printf ("%.6f %.6f %.6f %.6f %.6f %.6f\n", seconds (created - start), seconds (prepared - created),
                     seconds (rendered - prepared), createdCpu - startCpu, preparedCpu - createdCpu, renderedCpu - preparedCpu);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "kelm-load-probe: %s\n", error.what());
        return 2;
    }
}
