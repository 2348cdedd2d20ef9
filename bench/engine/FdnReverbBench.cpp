// The Legacy Hall late reverb (FdnReverb) on stereo in and stereo out at 48 kHz, default
// settings ("Reverb Time" 2 s, "Room Size" 40), fed with noise, in 64- and 512-sample blocks.
// One iteration renders one second of audio, so the reported time is the cost per second of
// stereo audio. Counters: "rt_percent" is that time as a share of the second; "mean_block_us" and
// "worst_block_us" time the single blocks (wall clock of the calling thread), and
// "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/FdnReverb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
using kelm::audio::FdnReverb;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int samplesPerSecond = 48000;

/** Blocks of noise that together make one second. */
std::vector<Signal32> makeSecondOfNoise (int blockSize)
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

void BM_FdnReverbStereo (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    FdnReverb reverb;
    reverb.setMaximumBlockSize (blockSize);
    reverb.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));

    const auto blocks = makeSecondOfNoise (blockSize);
    for (const auto& block : blocks) // warm-up: the tail and the convolution reach their steady state
        benchmark::DoNotOptimize (reverb.process (block, false).getNumSamples());

    using Clock = std::chrono::steady_clock;
    double worstBlockSeconds = 0.0;
    double totalBlockSeconds = 0.0;
    std::int64_t timedBlocks = 0;
    for (auto _ : state)
        for (const auto& block : blocks)
        {
            const auto start = Clock::now();
            benchmark::DoNotOptimize (reverb.process (block, false).getNumSamples());
            const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
            worstBlockSeconds = std::max (worstBlockSeconds, seconds);
            totalBlockSeconds += seconds;
            ++timedBlocks;
        }

    state.SetItemsProcessed (state.iterations() * samplesPerSecond);
    state.counters["rt_percent"] = 100.0 * totalBlockSeconds / static_cast<double> (state.iterations());
    state.counters["mean_block_us"] = 1.0e6 * totalBlockSeconds / static_cast<double> (std::max<std::int64_t> (timedBlocks, 1));
    state.counters["worst_block_us"] = 1.0e6 * worstBlockSeconds;
    state.counters["worst_rt_percent"] = 100.0 * worstBlockSeconds / (blockSize / sampleRate);
}

BENCHMARK (BM_FdnReverbStereo)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);

} // namespace
