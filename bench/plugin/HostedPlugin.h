#pragma once

#include "bench/support/BlockStatistics.h"
#include "tools/plugin-host/PluginHost.h"

#include <string>
#include <vector>

namespace kelm::bench
{

/** The built VST3 module of the product (KELM_PRODUCT_MODULE overrides it, to compare builds). */
std::string productModulePath();

/** The peer the product is measured against: Dragonfly Hall's VST2 module, from the system's
    lxvst folder (KELM_PEER_MODULE overrides it). */
std::string peerModulePath();

/** One plug-in instance hosted in this process (stereo in, stereo out), rendering blocks of
    noise in place. Create, use and destroy it on one thread. */
class HostedPlugin
{
public:
    HostedPlugin (const std::string& modulePath, double sampleRate, int blockSize);

    pluginhost::PluginHost& getHost() noexcept { return host; }

    /** Renders the next block of the cycled second of noise; returns its thread CPU seconds. */
    double renderBlock();

    /** Renders this many seconds of audio; returns the thread CPU seconds of the whole run,
        taken once around it, so that the clock costs nothing per block (warm-up ignores it). */
    double renderSeconds (double seconds);

    int getBlocksPerSecond() const noexcept { return blocksPerSecond; }

private:
    void fillNextBlock();

    pluginhost::PluginHost host;
    int blockSize;
    int blocksPerSecond;
    std::vector<std::vector<float>> noise;   // one second per channel
    std::vector<std::vector<float>> buffers; // the block rendered in place
    std::vector<float*> channels;
    int position = 0; // next sample of the noise
};

} // namespace kelm::bench
