// The Vivid Hall late reverb (RandomReverb) on stereo in and stereo out, default settings
// ("Reverb Time" 2 s, "Room Size" 40), fed with noise, at 44.1, 48 and 96 kHz in 64- and
// 512-sample blocks. One iteration renders one second of audio, so the reported time is the cost
// per second of stereo audio. Counters: "rt_percent" is that time as a share of the second;
// "mean_block_us" and "worst_block_us" time the single blocks (wall clock of the calling thread;
// a frame's transforms of the frame size and its envelope each go to a block of their own, so the
// worst is usually a block that carries one of them);
// "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/RandomReverb.h"

#include "bench/support/BlockTiming.h"

#include <benchmark/benchmark.h>

namespace
{
using kelm::audio::RandomReverb;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

constexpr int numChannels = 2;

void BM_RandomReverbStereo (benchmark::State& state)
{
    const int samplesPerSecond = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    const double sampleRate = samplesPerSecond;

    RandomReverb reverb;
    reverb.setNoiseSeed (1u);
    reverb.setMaximumBlockSize (blockSize);
    reverb.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));

    const auto blocks = kelm::bench::makeSecondOfNoise (numChannels, samplesPerSecond, blockSize);
    const auto render = [&] (const Signal32& block) { return reverb.process (block, false).getNumSamples(); };
    for (const auto& block : blocks) // warm-up: queues and chunk pools reach their steady state
        benchmark::DoNotOptimize (render (block));

    kelm::bench::timeBlocks (state, blocks, sampleRate, render);
}

BENCHMARK (BM_RandomReverbStereo)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMillisecond);

} // namespace
