// The whole engine (Reverberation) on stereo in and stereo out, default settings but the dry
// signal on, for both late-reverb algorithms at 44.1, 48 and 96 kHz in 64- and 512-sample blocks,
// fed with noise; and at 48 kHz in blocks whose size changes from call to call, as hosts that
// split their blocks send them (1 to 4096 samples, prepared for 4096). One iteration renders one second of audio, so the reported time is the cost per
// second of stereo audio. Counters: "rt_percent" is that time as a share of the second;
// "mean_block_us" and "worst_block_us" time the single blocks (wall clock of the calling thread),
// and "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/Reverberation.h"

#include "bench/support/BlockTiming.h"
#include "tests/support/HostBlockSizes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
using kelm::audio::ReverbAlgorithm;
using kelm::audio::Reverberation;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;
namespace P = kelm::audio::EngineParameter;

constexpr int numChannels = 2;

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

/** The engine as both benchmarks play it: the dry signal on, the algorithm chosen, prepared for
    stereo at the rate and block size. */
void prepare (Reverberation& engine, ReverbAlgorithm algorithm, double sampleRate, int maximumBlockSize)
{
    engine.setParameterValue (P::dryMute, 0.0f, nullptr, false);
    engine.setParameterValue (P::algorithm, static_cast<float> (algorithm), nullptr, false);
    engine.setMaximumBlockSize (maximumBlockSize);
    engine.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));
}

void BM_ReverberationStereo (benchmark::State& state)
{
    const auto algorithm = static_cast<ReverbAlgorithm> (state.range (0));
    const int samplesPerSecond = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));
    const double sampleRate = samplesPerSecond;

    Reverberation engine;
    prepare (engine, algorithm, sampleRate, blockSize);

    const auto blocks = kelm::bench::makeSecondOfNoise (numChannels, samplesPerSecond, blockSize);
    settle (engine, blocks, blockSize / sampleRate);
    for (const auto& block : blocks) // warm-up: every tail and convolution reaches its steady state
        benchmark::DoNotOptimize (engine.process (block, false).getNumSamples());

    state.SetLabel (algorithm == ReverbAlgorithm::vividHall ? "Vivid Hall" : "Legacy Hall");
    kelm::bench::timeBlocks (state, blocks, sampleRate,
                             [&] (const Signal32& block) { return engine.process (block, false).getNumSamples(); });
}

BENCHMARK (BM_ReverberationStereo)
    ->ArgNames ({ "algorithm", "rate", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond);

void BM_ReverberationHostBlocks (benchmark::State& state)
{
    const auto algorithm = static_cast<ReverbAlgorithm> (state.range (0));
    constexpr int samplesPerSecond = 48000;
    constexpr int maximumBlockSize = 4096;
    constexpr double sampleRate = samplesPerSecond;

    Reverberation engine;
    prepare (engine, algorithm, sampleRate, maximumBlockSize);

    // One second of noise cut into the blocks of a splitting host.
    const auto second = kelm::bench::makeSecondOfNoise (numChannels, samplesPerSecond, samplesPerSecond).front();
    std::vector<Signal32> blocks;
    int start = 0;
    for (const int size : kelm::test::HostBlockSizes (maximumBlockSize, 3u).covering (samplesPerSecond))
    {
        blocks.push_back (second.getRange (start, size));
        start += size;
    }
    settle (engine, blocks, 0.01);
    for (const auto& block : blocks) // warm-up
        benchmark::DoNotOptimize (engine.process (block, false).getNumSamples());

    state.SetLabel (algorithm == ReverbAlgorithm::vividHall ? "Vivid Hall" : "Legacy Hall");
    kelm::bench::timeBlocks (state, blocks, sampleRate,
                             [&] (const Signal32& block) { return engine.process (block, false).getNumSamples(); });
}

BENCHMARK (BM_ReverberationHostBlocks)->ArgNames ({ "algorithm" })->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
