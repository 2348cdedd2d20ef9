// The Vivid Hall late reverb (RandomReverb) on stereo in and stereo out, default settings
// ("Reverb Time" 2 s, "Room Size" 40), fed with noise, at 44.1, 48 and 96 kHz in 64- and
// 512-sample blocks. One iteration renders one second of audio, so the reported time is the cost
// per second of stereo audio. Counters: "rt_percent" is that time as a share of the second;
// "mean_block_us" and "worst_block_us" time the single blocks (wall clock of the calling thread;
// the worst is a block that completes an analysis hop: three transforms of the frame size);
// "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/RandomReverb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
using kelm::audio::RandomReverb;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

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

void BM_RandomReverbStereo (benchmark::State& state)
{
    const int samplesPerSecond = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    const double sampleRate = samplesPerSecond;

    RandomReverb reverb;
    reverb.setNoiseSeed (1u);
    reverb.setMaximumBlockSize (blockSize);
    reverb.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));

    const auto blocks = makeSecondOfNoise (samplesPerSecond, blockSize);
    for (const auto& block : blocks) // warm-up: queues and chunk pools reach their steady state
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

BENCHMARK (BM_RandomReverbStereo)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond);

} // namespace
