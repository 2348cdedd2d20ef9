/*
 * Hosts one plug-in module and feeds it a looped second of noise, block by block. The constructor
 * fills the noise, sets up the channel pointers and prepares the host; each render then copies the
 * next block into the buffers, passes them to the plug-in and reads the thread's CPU clock around
 * the work. The read position carries over from call to call, so warm-up and timed renders
 * continue one stream.
 */
#include "bench/plugin/HostedPlugin.h"

#include "tests/support/TestNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelm::bench
{
namespace
{
constexpr int numChannels = 2;

std::string modulePathFrom (const char* variable, const char* builtIn)
{
    const char* overridden = std::getenv (variable);
    return overridden != nullptr && *overridden != '\0' ? std::string (overridden) : std::string (builtIn);
}
} // namespace

std::string productModulePath()
{
    return modulePathFrom ("KELM_PRODUCT_MODULE", KELM_VST3_MODULE_PATH);
}

std::string peerModulePath()
{
    return modulePathFrom ("KELM_PEER_MODULE", KELM_PEER_MODULE_PATH);
}

HostedPlugin::HostedPlugin (const std::string& modulePath, double sampleRate, int newBlockSize)
    : host (modulePath),
      blockSize (newBlockSize),
      blocksPerSecond (static_cast<int> (std::ceil (sampleRate / newBlockSize))),
      noise (numChannels),
      buffers (numChannels, std::vector<float> (static_cast<std::size_t> (newBlockSize)))
{
    // Noise at -12 dBFS, a fixed seed: every plug-in renders the same input.
    test::TestNoise generator (11);
    for (auto& channel : noise)
    {
        // The second is rounded up to whole blocks, so that no block straddles the loop point:
        // 48000 / 512 = 93.75 becomes 94 blocks, or 48128 samples.
        channel.resize (static_cast<std::size_t> (blocksPerSecond * blockSize));
        generator.fillUniform (channel.data(), static_cast<int> (channel.size()), 0.25f);
    }
    // These pointers hold only while the buffers are never resized.
    for (auto& buffer : buffers)
        channels.push_back (buffer.data());
    host.setChannelLayout (numChannels, numChannels);
    host.prepare (sampleRate, blockSize);
}

void HostedPlugin::fillNextBlock()
{
    for (std::size_t c = 0; c < buffers.size(); ++c)
        std::copy_n (noise[c].begin() + position, blockSize, buffers[c].begin());
    position = (position + blockSize) % static_cast<int> (noise.front().size());
}

double HostedPlugin::renderBlock()
{
    fillNextBlock();
    // Started after the copy, so that the noise feed is not counted; renderSeconds does count it.
    const double start = threadCpuSeconds();
    host.processBlock (channels.data(), numChannels, blockSize);
    return threadCpuSeconds() - start;
}

double HostedPlugin::renderSeconds (double seconds)
{
    const auto blocks = static_cast<int> (seconds * blocksPerSecond);
    const double start = threadCpuSeconds();
    for (int block = 0; block < blocks; ++block)
    {
        fillNextBlock();
        host.processBlock (channels.data(), numChannels, blockSize);
    }
    return threadCpuSeconds() - start;
}

} // namespace kelm::bench
