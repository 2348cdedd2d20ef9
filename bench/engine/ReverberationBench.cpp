// The whole engine (Reverberation) on stereo in and stereo out, default settings but the dry
// signal on, for both late-reverb algorithms at 44.1, 48 and 96 kHz in 64- and 512-sample blocks,
// fed with noise. One iteration renders one second of audio, so the reported time is the cost per
// second of stereo audio. Counters: "rt_percent" is that time as a share of the second;
// "mean_block_us" and "worst_block_us" time the single blocks (wall clock of the calling thread),
// and "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/Reverberation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
using kelm::audio::Reverberation;
using kelm::audio::ReverbAlgorithm;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;
namespace P = kelm::audio::EngineParameter;

constexpr int numChannels = 2;

/** Blocks of noise that together make one second. */
std::vector<Signal32> makeSecondOfNoise (int samplesPerSecond, int blockSize)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<Signal32> blocks;
    for (int position = 0; position < samplesPerSecond; position += blockSize)
    {
        Signal32 block (numChannels, std::min (blockSize, samplesPerSecond - position));
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < block.getNumSamples(); ++n)
                block.getWritePointer (c)[n] = uniform (random);
        blocks.push_back (block);
    }
    return blocks;
}

/** Renders blocks at about real time until the early reflections have been rebuilt for the
    settings made before prepare. */
void settle (Reverberation& engine, const std::vector<Signal32>& blocks, double blockSeconds)
{
    const auto before = engine.getEarlyReflections();
    for (std::size_t block = 0; block < 4 * blocks.size() && engine.getEarlyReflections() == before; ++block)
    {
        benchmark::DoNotOptimize (engine.process (blocks[block % blocks.size()], false).getNumSamples());
        std::this_thread::sleep_for (std::chrono::duration<double> (blockSeconds));
    }
}

void BM_ReverberationStereo (benchmark::State& state)
{
    const auto algorithm = static_cast<ReverbAlgorithm> (state.range (0));
    const int samplesPerSecond = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));
    const double sampleRate = samplesPerSecond;

    Reverberation engine;
    engine.setParameterValue (P::dryMute, 0.0f, nullptr, false);
    engine.setParameterValue (P::algorithm, static_cast<float> (algorithm), nullptr, false);
    engine.setMaximumBlockSize (blockSize);
    engine.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));

    const auto blocks = makeSecondOfNoise (samplesPerSecond, blockSize);
    settle (engine, blocks, blockSize / sampleRate);
    for (const auto& block : blocks) // warm-up: every tail and convolution reaches its steady state
        benchmark::DoNotOptimize (engine.process (block, false).getNumSamples());

    using Clock = std::chrono::steady_clock;
    double worstBlockSeconds = 0.0;
    double totalBlockSeconds = 0.0;
    std::int64_t timedBlocks = 0;
    for (auto _ : state)
        for (const auto& block : blocks)
        {
            const auto start = Clock::now();
            benchmark::DoNotOptimize (engine.process (block, false).getNumSamples());
            const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
            worstBlockSeconds = std::max (worstBlockSeconds, seconds);
            totalBlockSeconds += seconds;
            ++timedBlocks;
        }

    state.SetLabel (algorithm == ReverbAlgorithm::vividHall ? "Vivid Hall" : "Legacy Hall");
    state.SetItemsProcessed (state.iterations() * samplesPerSecond);
    state.counters["rt_percent"] = 100.0 * totalBlockSeconds / static_cast<double> (state.iterations());
    state.counters["mean_block_us"] = 1.0e6 * totalBlockSeconds / static_cast<double> (std::max<std::int64_t> (timedBlocks, 1));
    state.counters["worst_block_us"] = 1.0e6 * worstBlockSeconds;
    state.counters["worst_rt_percent"] = 100.0 * worstBlockSeconds / (blockSize / sampleRate);
}

BENCHMARK (BM_ReverberationStereo)
    ->ArgNames ({ "algorithm", "rate", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond);

} // namespace
